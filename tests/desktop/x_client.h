// A connection to the X server the desktop tests run under ($DISPLAY): finds a program's window,
// takes a picture of it and asks it to close, as a window manager would.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <chrono>
#include <string>

using XDisplay = struct _XDisplay;

namespace tarnbeck::testing {

class XClient {
 public:
  using XWindow = unsigned long;

  // Connects to $DISPLAY; throws when there is no X server.
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The mapped top-level window of process `pid` (its _NET_WM_PID), waiting up to `timeout`
  // for it to appear; 0 when none did.
  XWindow WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout);

  // The window's title (_NET_WM_NAME, UTF-8).
  std::string TitleOf(XWindow window);

  // What the window shows now, pixel for pixel.
  QImage Grab(XWindow window);

  // Sends the window the WM_DELETE_WINDOW message that a window manager sends when the user
  // clicks the close box.
  void RequestClose(XWindow window);

  // Drags `uri_list` (a "text/uri-list") over `window` to the point `x`, `y` of it and drops it
  // there, as a file manager does (the XDND protocol): the window is told of the drag, says
  // whether it takes it, and fetches the list when it is dropped. True when the window took the
  // drop; false when it refused it (the drag then leaves) or did not answer within `timeout`.
  bool DragAndDrop(XWindow window, int x, int y, const std::string& uri_list,
                   std::chrono::milliseconds timeout);

 private:
  XDisplay* display_ = nullptr;
};

}  // namespace tarnbeck::testing
