/*
 * Drives an X server the way a test's user would, over one display connection that the XClient
 * opens from $DISPLAY and closes when it is destroyed. It finds a viewable top-level window by the
 * process id in its _NET_WM_PID property, reads its title and icons through the shared Property
 * helper, and grabs its pixels into a QImage. It fakes clicks and key presses with XTest and
 * syncs, so the server has handled them before the call returns. It also acts as an XDND drag
 * source that drops a URI list, and asks a window to close with WM_DELETE_WINDOW.
 */
#include "tests/desktop/x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace tarnbeck::testing {
namespace {

// A property of `window` as a list of items of `type` (format 8 or 32), at most `length` 32-bit
// units of it, empty when it has none.
template <typename Item>
std::basic_string<Item> Property(Display* display, Window window, const char* name, Atom type,
                                 long length = 1 << 16) {
  // With only_if_exists False the atom is created when missing, so an unknown name still gives a
  // usable atom.
  const Atom property = XInternAtom(display, name, False);
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::basic_string<Item> items;
  if (XGetWindowProperty(display, window, property, 0, length, False, type, &actual_type,
                         &actual_format, &count, &after, &data) == Success &&
      data != nullptr) {
    // A property of another type leaves `items` empty, so callers see the same result as for a
    // missing property.
    if (actual_type == type) {
      // Xlib hands format-32 items back as longs.
      if (actual_format == 32) {
        // On 64-bit Xlib each format-32 item fills a whole long, so the data is stepped as longs
        // and each one is narrowed to Item.
        const auto* longs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<Item>(longs[i]));
      } else {
        // Format 8 items are single bytes, copied as `count` of them.
        items.assign(reinterpret_cast<const Item*>(data), count);
      }
    }
    XFree(data);
  }
  return items;
}

}  // namespace

// A null name makes Xlib use the DISPLAY environment variable.
XClient::XClient() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X server at $DISPLAY");
}

XClient::~XClient() { XCloseDisplay(display_); }

XClient::XWindow XClient::WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
  return WaitForWindow([pid](pid_t owner) { return owner == pid; }, timeout);
}

XClient::XWindow XClient::WaitForWindowOfGroup(pid_t group, std::chrono::milliseconds timeout) {
  // Matches a window owned by any process in the group, not only by the started process itself;
  // getpgid on a pid that is gone returns -1, which matches no group.
  return WaitForWindow([group](pid_t owner) { return getpgid(owner) == group; }, timeout);
}

XClient::XWindow XClient::WaitForWindow(const std::function<bool(pid_t)>& wanted,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The tree is always searched at least once, even with a zero timeout.
  do {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only direct children of the root, the top-level windows, are searched.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        // Unmapped windows are skipped, so a window found is already on the screen, although its
        // painting may still be under way.
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
          continue;
        }
        const auto pids = Property<long>(display_, children[i], "_NET_WM_PID", XA_CARDINAL);
        // The first match in the order XQueryTree lists the children is taken.
        if (!pids.empty() && wanted(static_cast<pid_t>(pids[0]))) found = children[i];
      }
      if (children != nullptr) XFree(children);
    }
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  // 0 stands for no window, which callers check as failure.
  return 0;
}

std::string XClient::TitleOf(XWindow window) {
  // Only a UTF8_STRING title is read; a title of any other type comes back empty.
  return Property<char>(display_, window, "_NET_WM_NAME",
                        XInternAtom(display_, "UTF8_STRING", False));
}

QImage XClient::Grab(XWindow window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return {};
  QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
  // Scales a masked field to 0..255, e.g. a 16-bit red mask 0xF800 gives shift 11 and top 31, so
  // field 16 becomes 16*255/31 = 131.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    // A zero mask would make the shift loop below run forever.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(value * 255 / top);
  };
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.setPixel(x, y,
                     qRgb(channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                          channel(pixel, shot->blue_mask)));
    }
  }
  XDestroyImage(shot);
  return image;
}

std::vector<QImage> XClient::IconsOf(XWindow window) {
  // Width, height and then width * height ARGB pixels, for each size in turn.
  const auto data = Property<long>(display_, window, "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
  std::vector<QImage> icons;
  std::size_t at = 0;
  // Each pass reads one icon, e.g. data {2, 1, p, q} gives one 2x1 icon and leaves `at` at 4.
  while (at + 2 <= data.size()) {
    const int width = static_cast<int>(data[at]);
    const int height = static_cast<int>(data[at + 1]);
    at += 2;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A non-positive size or truncated pixel data ends the parsing, keeping the icons read so far.
    if (width <= 0 || height <= 0 || at + pixels > data.size()) break;
    QImage icon(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Only the low 32 bits of each long carry the ARGB pixel.
        icon.setPixel(x, y, static_cast<QRgb>(data[at++] & 0xFFFFFFFF));
      }
    }
    icons.push_back(icon);
  }
  return icons;
}

void XClient::ClickAt(XWindow window, int x, int y) {
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates, so the window-relative point is translated first.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                        &child);
  // Focus is set so that keys typed next go to this window.
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  // Waits until the server has processed the fake events.
  XSync(display_, False);
}

void XClient::Type(const std::string& text) {
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (const char c : text) {
    // Printable ASCII characters are their own key symbols.
    const auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode key = XKeysymToKeycode(display_, symbol);
    if (key == 0) throw std::runtime_error(std::string("no key types '") + c + "'");
    // A key whose first level is not the wanted symbol needs Shift, e.g. 'A' maps to the key whose
    // level 0 is 'a'; '/' needs none where its key's level 0 is '/'.
    const bool shifted = XkbKeycodeToKeysym(display_, key, 0, 0) != symbol;
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  }
  XSync(display_, False);
}

namespace {

// A client message of the XDND protocol from `source` to `target`.
void SendXdnd(Display* display, Window target, const char* type, std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  int i = 0;
  // The calls here pass at most five values, the size of data.l.
  for (const long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace

bool XClient::DragAndDrop(XWindow window, int x, int y, const std::string& uri_list,
                          std::chrono::milliseconds timeout) {
  Display* d = display_;
  const Atom uri_type = XInternAtom(d, "text/uri-list", False);
  const Atom selection = XInternAtom(d, "XdndSelection", False);
  const Atom status_type = XInternAtom(d, "XdndStatus", False);
  const Atom finished_type = XInternAtom(d, "XdndFinished", False);
  // A hidden 1x1 window acts as the drag source and owner of the selection.
  const Window source =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);  // never shown
  // Owning XdndSelection makes the target's request for the data arrive here as a
  // SelectionRequest.
  XSetSelectionOwner(d, selection, source, CurrentTime);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
  const auto src = static_cast<long>(source);
  // Version 5 sits in the top byte of l[1]; its bit 0 is clear, so the three types in l[2..4] are
  // all that is offered, and only text/uri-list is given.
  SendXdnd(d, window, "XdndEnter", {src, 5L << 24, static_cast<long>(uri_type), 0, 0});
  // The root point is packed with x in the high 16 bits, e.g. (100, 40) gives 0x640028; the action
  // asked for is copy.
  SendXdnd(d, window, "XdndPosition",
           {src, 0, (long{root_x} << 16) | root_y, CurrentTime,
            static_cast<long>(XInternAtom(d, "XdndActionCopy", False))});

  // Serves the list whenever the window asks for it, and waits for its answers.
  enum class Answer { kNone, kAccepted, kRefused, kFinished };
  // Each call gets its own full `timeout` from when it starts.
  const auto wait_for = [&](Answer wanted) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (XPending(d) == 0) {
        // Until the server sends something, or the time is up.
        pollfd connection{.fd = ConnectionNumber(d), .events = POLLIN, .revents = 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Sleeps until the connection is readable or the time left runs out, a negative remainder
        // counting as 0.
        poll(&connection, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        continue;
      }
      XEvent event{};
      XNextEvent(d, &event);
      if (event.type == SelectionRequest) {
        XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        // Only text/uri-list is served; for any other target the property stays None, which
        // refuses the conversion.
        if (request.target == uri_type) {
          XChangeProperty(d, request.requestor, request.property, uri_type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uri_list.data()),
                          static_cast<int>(uri_list.size()));
          reply.xselection.property = request.property;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
      } else if (event.type == ClientMessage && event.xclient.message_type == status_type &&
                 wanted != Answer::kFinished) {
        // Bit 0 of l[1] in XdndStatus says whether the target accepts the drop.
        return (event.xclient.data.l[1] & 1) != 0 ? Answer::kAccepted : Answer::kRefused;
      } else if (event.type == ClientMessage && event.xclient.message_type == finished_type &&
                 wanted == Answer::kFinished) {
        return Answer::kFinished;
      }
    }
    return Answer::kNone;
  };
  // The drop is sent only after the target accepts; otherwise XdndLeave ends the drag for the
  // target.
  const Answer status = wait_for(Answer::kAccepted);
  bool dropped = false;
  if (status == Answer::kAccepted) {
    SendXdnd(d, window, "XdndDrop", {src, 0, CurrentTime});
    // True only when XdndFinished arrives within the timeout.
    dropped = wait_for(Answer::kFinished) == Answer::kFinished;
  } else {
    SendXdnd(d, window, "XdndLeave", {src});
  }
  // Destroying the source window also ends its ownership of the selection.
  XDestroyWindow(d, source);
  XFlush(d);
  return dropped;
}

void XClient::RequestClose(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW asks the client to close, as a window
  // manager's close button does; the client decides whether it closes.
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

}  // namespace tarnbeck::testing
