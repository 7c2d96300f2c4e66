/*
 * A shared atomic counter deals numbers; thread-local storage keeps them.
 */
#include "server/base/ThreadShards.h"

#include <atomic>

size_t threadSlot() {
  static std::atomic<size_t> next{0};
  thread_local const size_t slot = next.fetch_add(1);
  return slot;
}
