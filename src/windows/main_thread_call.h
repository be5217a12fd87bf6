#pragma once
// Window operations are main-thread work: these run them there from any thread.

#include <functional>
#include <future>
#include <memory>

#include "platform/main_thread.h"
#include "shell/shell.h"

namespace korvane {

// Runs `work` on the main thread and answers its result: at once when called there, else
// posted and waited for. Work the main thread drops (its loop has ended) throws
// std::future_error: the posted task holds the only reference to the promise.
template <class Work>
auto call_on_main(Shell& shell, Work work) -> decltype(work()) {
  using Value = decltype(work());
  if (is_main_thread()) return work();
  auto promise = std::make_shared<std::promise<Value>>();
  auto answer = promise->get_future();
  shell.post_to_main([promise = std::move(promise), work = std::move(work)]() mutable {
    if constexpr (std::is_void_v<Value>) {
      work();
      promise->set_value();
    } else {
      promise->set_value(work());
    }
  });
  return answer.get();
}

}  // namespace korvane
