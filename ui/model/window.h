// The main window itself in the window model: caption, focus, repaint and close requests.
// Thread-safe; every change, every repaint and every close request is reported through `notify`
// (the form's observer) after the window's lock is released. Setting the caption or the focus to
// the value held is no change.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tarnbeck::model {

class Window {
 public:
  explicit Window(std::function<void()> notify);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::string Caption() const;
  void SetCaption(std::string caption);

  // The control that has the keyboard focus; empty before anything took it.
  std::string Focus() const;
  void SetFocus(std::string control_name);

  // Repaints the window and all its controls at once (the binding does it on its thread).
  void Repaint();
  std::uint64_t RepaintCount() const;

  // Asks the window to close. The request is queued: the binding closes the window, which runs
  // the close handler, once its message loop serves it. Returns at once, on any thread.
  void RequestClose();
  std::uint64_t CloseRequestCount() const;

 private:
  std::function<void()> notify_;
  mutable std::mutex mu_;
  std::string caption_;               // guarded by mu_
  std::string focus_;                 // guarded by mu_
  std::uint64_t repaints_ = 0;        // guarded by mu_
  std::uint64_t close_requests_ = 0;  // guarded by mu_
};

}  // namespace tarnbeck::model
