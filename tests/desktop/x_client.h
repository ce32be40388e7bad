// A connection to the X server the desktop tests run under ($DISPLAY): finds a program's window,
// takes a picture of it and asks it to close, as a window manager would, and clicks and types in
// it as a user does (the XTest extension).
#pragma once

#include <sys/types.h>

#include <QImage>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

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
  // The same for any process of process group `group`: a program that a script started in turn.
  XWindow WaitForWindowOfGroup(pid_t group, std::chrono::milliseconds timeout);

  // The window's title (_NET_WM_NAME, UTF-8).
  std::string TitleOf(XWindow window);

  // What the window shows now, pixel for pixel.
  QImage Grab(XWindow window);

  // The icons the window gives the desktop (_NET_WM_ICON), one image per size.
  std::vector<QImage> IconsOf(XWindow window);

  // Sends the window the WM_DELETE_WINDOW message that a window manager sends when the user
  // clicks the close box.
  void RequestClose(XWindow window);

  // A click of the left button at (x, y) of the window, which also gives the window the keyboard
  // focus, as a window manager does on a click. Returns once the X server has taken the events.
  void ClickAt(XWindow window, int x, int y);
  // Types `text` (printable ASCII) on the keyboard, into whatever has the focus.
  void Type(const std::string& text);
  // Drags `uri_list` (a "text/uri-list") over `window` to the point `x`, `y` of it and drops it
  // there, as a file manager does (the XDND protocol): the window is told of the drag, says
  // whether it takes it, and fetches the list when it is dropped. True when the window took the
  // drop; false when it refused it (the drag then leaves) or did not answer within `timeout`.
  bool DragAndDrop(XWindow window, int x, int y, const std::string& uri_list,
                   std::chrono::milliseconds timeout);

 private:
  // The first mapped top-level window whose _NET_WM_PID satisfies `wanted`, waiting up to
  // `timeout`; 0 when none did.
  XWindow WaitForWindow(const std::function<bool(pid_t)>& wanted,
                        std::chrono::milliseconds timeout);

  XDisplay* display_ = nullptr;
};

}  // namespace tarnbeck::testing
