/*
 * Names the calling thread, cutting the name first because Linux rejects one that is too long
 * instead of shortening it.
 */
#include "platform/threads.h"

#include <pthread.h>

namespace korvane {

void set_thread_name(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace korvane
