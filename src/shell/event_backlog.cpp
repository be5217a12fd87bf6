#include "shell/event_backlog.h"

#include <cstdio>

namespace korvane {

// In memory while within the bound (an empty backlog takes any event), in the spill once past it
// and until the spill is read to its end, in memory again after a spill that refused an event.
void EventBacklog::push(std::string_view text, bool at_once, std::size_t held) {
  const std::size_t in_memory = memory_bytes_ + held;
  const bool past_bound = in_memory > 0 && in_memory + text.size() > bound_;
  if (after_spill_.empty() && (spilling() || past_bound) && spill(text, at_once)) return;
  auto& into = spilling() ? after_spill_ : memory_;
  into.push_back(EventSpill::Event{std::string(text), at_once});
  memory_bytes_ += text.size();
  if (at_once) ++memory_at_once_;
}

bool EventBacklog::spill(std::string_view text, bool at_once) {
  if (spill_failed_) return false;
  if (!spill_) spill_ = EventSpill::make(spill_parent_);
  if (spill_ && spill_->append(text, at_once)) return true;
  std::fprintf(stderr, "[korvane] os eventos de uma janela não couberam no arquivo temporário; ficam na memória\n");
  spill_failed_ = true;
  return false;
}

std::optional<EventSpill::Event> EventBacklog::pop(std::size_t room, bool any_size) {
  if (memory_.empty() && !spilling() && !after_spill_.empty()) memory_.swap(after_spill_);
  if (!memory_.empty()) {
    if (!any_size && memory_.front().text.size() > room) return std::nullopt;
    EventSpill::Event event = std::move(memory_.front());
    memory_.pop_front();
    memory_bytes_ -= event.text.size();
    if (event.at_once) --memory_at_once_;
    return event;
  }
  if (!spilling()) return std::nullopt;
  const auto size = spill_->next_size();
  if (size && !any_size && *size > room) return std::nullopt;
  if (auto event = size ? spill_->read() : std::nullopt) return event;
  spill_unreadable();
  return pop(room, any_size);
}

// A spill that cannot be read back gives up what it holds rather than stalling its page.
void EventBacklog::spill_unreadable() {
  std::fprintf(stderr, "[korvane] falha ao ler os eventos guardados de uma janela; %zu bytes perdidos\n", spill_->bytes());
  spill_.reset();
  spill_failed_ = true;
}

bool EventBacklog::empty() const { return memory_.empty() && !spilling() && after_spill_.empty(); }

bool EventBacklog::any_at_once() const { return memory_at_once_ > 0 || (spill_ && spill_->at_once() > 0); }

bool EventBacklog::full(std::size_t spill_bound, std::size_t held) const {
  if (spill_failed_) return memory_bytes_ + held > bound_;
  return spilled_bytes() > spill_bound;
}

}  // namespace korvane
