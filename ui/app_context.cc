#include "ui/app_context.h"

namespace tarnbeck::ui {

SourceList::Value SourceList::Get() const {
  std::lock_guard lock(mu_);
  return value_;
}

int SourceList::Count() const {
  std::lock_guard lock(mu_);
  return value_.count;
}

void SourceList::Set(std::string text, int count) {
  std::lock_guard lock(mu_);
  value_.text = std::move(text);
  value_.count = count < 1 ? 1 : count;
  ++value_.version;
}

}  // namespace tarnbeck::ui
