/*
 * Flushes all open stdio output streams first, because _exit skips atexit handlers and
 * destructors.
 */
#include "platform/process_end.h"

#include <unistd.h>

#include <cstdio>

namespace tarnbeck::platform {

void EndProcessNow(int status) {
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace tarnbeck::platform
