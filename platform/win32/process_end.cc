#include "platform/process_end.h"

#include <windows.h>

#include <cstdio>

namespace tarnbeck::platform {

void EndProcessNow(int status) {
  std::fflush(nullptr);
  // Not ExitProcess first: it would run the libraries' detach code, which may wait for a lock that
  // a hanging thread holds.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace tarnbeck::platform
