#pragma once
// The events of one window that wait past what its queue keeps in memory, in order, in a
// temporary file: each as a small header (its size, and whether its page needs it at once) and
// its text. The file is made in a private folder (mode 0700) that is removed as soon as the file
// is open, and the file has no name, so no other process can open it and nothing of it outlives
// the program, however it ends; what has been read back is given back to the file system as the
// reading goes on, and the file starts again from its beginning each time it has been read to its
// end.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class EventSpill {
 public:
  struct Event {
    std::string text;
    bool at_once = false;
  };

  // A spill whose file is made in `parent` (the system's temporary folder when it is empty);
  // nothing when it cannot be made there.
  static std::unique_ptr<EventSpill> make(const std::filesystem::path& parent);
  ~EventSpill();
  EventSpill(const EventSpill&) = delete;
  EventSpill& operator=(const EventSpill&) = delete;

  // Appends one event after the others; false when the file refused it (nothing of it is kept).
  bool append(std::string_view text, bool at_once);

  // The size of the next event's text, or nothing when every event has been read or the file
  // cannot be read.
  std::optional<std::size_t> next_size();

  // Reads the next event, or nothing when every event has been read or the file cannot be read.
  std::optional<Event> read();

  bool empty() const { return read_ == written_; }
  // The bytes written and not read yet, headers included.
  std::size_t bytes() const { return written_ - read_; }
  // How many of the events not read yet are marked at once.
  std::size_t at_once() const { return at_once_; }

 private:
  explicit EventSpill(int fd) : fd_(fd) {}
  bool hold(std::size_t count);
  bool read_at(std::size_t offset, char* into, std::size_t count) const;
  void consumed(std::size_t count);

  const int fd_;
  std::size_t written_ = 0;   // the file's end
  std::size_t read_ = 0;      // where the next event's header begins
  std::size_t released_ = 0;  // the bytes before this were given back to the file system
  std::size_t at_once_ = 0;
  std::string buffer_;         // file bytes read ahead, from `buffer_at_`
  std::size_t buffer_at_ = 0;  // always at or before `read_`, within `buffer_`'s reach
};

}  // namespace korvane
