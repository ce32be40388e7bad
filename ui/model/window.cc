/*
 * Keeps the window's caption, focus and counters under one mutex. Each setter drops the lock
 * before calling notify_, so an observer can read the window back from inside the callback without
 * deadlocking.
 */
#include "ui/model/window.h"

#include <utility>

namespace tarnbeck::model {

Window::Window(std::function<void()> notify) : notify_(std::move(notify)) {}

std::string Window::Caption() const {
  std::lock_guard lock(mu_);
  return caption_;
}

void Window::SetCaption(std::string caption) {
  {
    std::lock_guard lock(mu_);
    // An equal value returns early, so no notification fires.
    if (caption == caption_) return;
    caption_ = std::move(caption);
  }
  if (notify_) notify_();
}

std::string Window::Focus() const {
  std::lock_guard lock(mu_);
  return focus_;
}

void Window::SetFocus(std::string control_name) {
  {
    std::lock_guard lock(mu_);
    if (control_name == focus_) return;
    focus_ = std::move(control_name);
  }
  if (notify_) notify_();
}

void Window::Repaint() {
  {
    std::lock_guard lock(mu_);
    // Counters always grow and always notify, so two repaints give two notifications.
    ++repaints_;
  }
  if (notify_) notify_();
}

std::uint64_t Window::RepaintCount() const {
  std::lock_guard lock(mu_);
  return repaints_;
}

void Window::RequestClose() {
  {
    std::lock_guard lock(mu_);
    ++close_requests_;
  }
  if (notify_) notify_();
}

std::uint64_t Window::CloseRequestCount() const {
  std::lock_guard lock(mu_);
  return close_requests_;
}

}  // namespace tarnbeck::model
