// Ending the program where it stands.
#pragma once

namespace tarnbeck::platform {

// Ends the process with `status` at once, after flushing the standard streams: no destructor runs
// and no thread is waited for. For a program that has saved what it must and cannot wait for a
// thread that hangs in a call of the system (a file on a share whose server stopped answering);
// that thread ends with the process. Any thread.
[[noreturn]] void EndProcessNow(int status);

}  // namespace tarnbeck::platform
