/*
 * Implements the window model's controls as plain state behind each control's mutex. Every getter
 * copies its field under the lock through Load. Every setter stores through Store, which compares
 * first, and calls Changed only when the value really differed, once the lock has been released.
 * The edit box and the drop-down list then run their handlers on the calling thread. The progress
 * bar sets its maximum and position under one lock, so the position it holds stays within 0 ..
 * maximum.
 */
#include "ui/model/control.h"

#include <algorithm>
#include <utility>

namespace tarnbeck::model {
namespace {

// Stores `value` in `field` under `mu`; true when the value held changed. The caller reports the
// change after this returns, that is after the lock is released.
template <typename T>
bool Store(std::mutex& mu, T& field, T value) {
  std::lock_guard lock(mu);
  // This comparison is what lets a repeated set report nothing. T needs operator==: for a Colour
  // this compares the optional and then its Rgb.
  if (field == value) return false;
  field = std::move(value);
  return true;
}

template <typename T>
T Load(std::mutex& mu, const T& field) {
  // The value is copied while the lock is held, so a string returned here cannot be torn by a
  // concurrent set.
  std::lock_guard lock(mu);
  return field;
}

// An index outside the entries means "no current entry", held as -1.
int HeldIndex(int index, std::size_t count) {
  // With 3 entries, index 2 stays 2, while 3 or -5 both become -1.
  return index >= 0 && static_cast<std::size_t>(index) < count ? index : -1;
}

}  // namespace

Control::Control(const ControlSpec& spec, const ChangeSink& sink)
    : spec_(spec), sink_(sink), text_(spec.caption), enabled_(spec.enabled) {}

std::string Control::Text() const { return Load(mu_, text_); }

bool Control::ReplaceText(std::string text) { return Store(mu_, text_, std::move(text)); }

void Control::SetText(std::string text) {
  // Only a real change reaches the sink; setting the same text again is silent.
  if (ReplaceText(std::move(text))) Changed();
}

std::string Control::Hint() const { return Load(mu_, hint_); }

void Control::SetHint(std::string hint) {
  if (Store(mu_, hint_, std::move(hint))) Changed();
}

bool Control::Enabled() const { return Load(mu_, enabled_); }

void Control::SetEnabled(bool enabled) {
  if (Store(mu_, enabled_, enabled)) Changed();
}

bool Control::Visible() const { return Load(mu_, visible_); }

void Control::SetVisible(bool visible) {
  if (Store(mu_, visible_, visible)) Changed();
}

void Control::Click() {
  // Enabled releases the lock before the handler runs, so the handler may set this control.
  if (Enabled() && on_click_) on_click_();
}

void Control::SetClickHandler(std::function<void()> handler) { on_click_ = std::move(handler); }

void EditBox::SetText(std::string text) {
  // An unchanged text returns before both the sink and the change handler. On a change, the sink
  // is told first and then the handler runs.
  if (!ReplaceText(std::move(text))) return;
  Changed();
  if (on_change_) on_change_();
}

void EditBox::SetChangeHandler(std::function<void()> handler) { on_change_ = std::move(handler); }

void EditBox::Type(std::string text_after) {
  // The typed handler runs before the text is stored, so Text() inside it still returns the old
  // text.
  if (on_typed_) on_typed_(text_after);
  SetText(std::move(text_after));
}

void EditBox::SetTypedHandler(std::function<void(const std::string&)> handler) {
  on_typed_ = std::move(handler);
}

void EditBox::Enter() {
  if (on_enter_) on_enter_();
}

void EditBox::SetEnterHandler(std::function<void()> handler) { on_enter_ = std::move(handler); }

Label::Label(const ControlSpec& spec, const ChangeSink& sink)
    : Control(spec, sink), text_colour_(spec.text_colour) {}

Colour Label::TextColour() const { return Load(mu_, text_colour_); }

void Label::SetTextColour(Colour colour) {
  if (Store(mu_, text_colour_, colour)) Changed();
}

void Label::MouseMove() {
  if (on_mouse_move_) on_mouse_move_();
}

void Label::SetMouseMoveHandler(std::function<void()> handler) {
  on_mouse_move_ = std::move(handler);
}

void Label::MouseLeave() {
  if (on_mouse_leave_) on_mouse_leave_();
}

void Label::SetMouseLeaveHandler(std::function<void()> handler) {
  on_mouse_leave_ = std::move(handler);
}

Colour Panel::Background() const { return Load(mu_, background_); }

void Panel::SetBackground(Colour colour) {
  if (Store(mu_, background_, colour)) Changed();
}

CheckBox::CheckBox(const ControlSpec& spec, const ChangeSink& sink)
    : Control(spec, sink), ticked_(spec.ticked) {}

bool CheckBox::Ticked() const { return Load(mu_, ticked_); }

void CheckBox::SetTicked(bool ticked) {
  if (Store(mu_, ticked_, ticked)) Changed();
}

DropDownList::DropDownList(const ControlSpec& spec, const ChangeSink& sink)
    : Control(spec, sink), entries_(spec.entries.begin(), spec.entries.end()) {}

// Read without the lock: no call shown here changes entries_ after construction.
std::vector<std::string> DropDownList::Entries() const { return entries_; }

int DropDownList::CurrentIndex() const { return Load(mu_, current_); }

void DropDownList::SetCurrentIndex(int index) {
  // With 2 entries, SetCurrentIndex(5) holds -1, which is a change only if an entry was current
  // before.
  if (Store(mu_, current_, HeldIndex(index, entries_.size()))) Changed();
}

std::string DropDownList::CurrentText() const {
  const int index = CurrentIndex();
  return index < 0 ? std::string() : entries_[static_cast<std::size_t>(index)];
}

void DropDownList::SetChangeHandler(std::function<void()> handler) {
  on_change_ = std::move(handler);
}

void DropDownList::Pick(int index) {
  // The handler runs whatever SetCurrentIndex stored, even when nothing changed or the index was
  // out of range.
  SetCurrentIndex(index);
  if (on_change_) on_change_();
}

ProgressBar::ProgressBar(const ControlSpec& spec, const ChangeSink& sink)
    : Control(spec, sink), maximum_(std::max<std::int64_t>(spec.maximum, 0)) {}

std::int64_t ProgressBar::Maximum() const { return Load(mu_, maximum_); }

void ProgressBar::SetMaximum(std::int64_t maximum) {
  maximum = std::max<std::int64_t>(maximum, 0);
  bool changed = false;
  {
    std::lock_guard lock(mu_);
    // Maximum and position change under one lock, so no reader sees a position above the maximum.
    // For example, position 800 with a new maximum of 500 becomes 500, and both changes are
    // reported by one Changed.
    const std::int64_t position = std::min(position_, maximum);
    changed = maximum != maximum_ || position != position_;
    maximum_ = maximum;
    position_ = position;
  }
  if (changed) Changed();
}

std::int64_t ProgressBar::Position() const { return Load(mu_, position_); }

void ProgressBar::SetPosition(std::int64_t position) {
  bool changed = false;
  {
    std::lock_guard lock(mu_);
    // The clamp uses the maximum held under the same lock: with maximum 1000, -3 becomes 0 and
    // 1200 becomes 1000.
    position = std::clamp<std::int64_t>(position, 0, maximum_);
    changed = position != position_;
    position_ = position;
  }
  if (changed) Changed();
}

}  // namespace tarnbeck::model
