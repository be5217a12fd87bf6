/*
 * Keeps one atomic thread id; its default value matches no running thread, so the test is false
 * until a mark is set.
 */
#include "platform/main_thread.h"

#include <atomic>
#include <thread>

namespace korvane {
namespace {

std::atomic<std::thread::id> main_thread{};

}  // namespace

void mark_main_thread() { main_thread.store(std::this_thread::get_id()); }

bool is_main_thread() { return main_thread.load() == std::this_thread::get_id(); }

}  // namespace korvane
