// The controls of the window model: plain, thread-safe state, no toolkit.
//
// Every call may come from any thread and is synchronous: when a set call returns, the control
// holds the value. A control then tells the form's observer (the window binding) that it changed;
// the observer must not block. Change handlers (edit boxes, the drop-down list) run on the calling
// thread before the set call returns, outside the control's lock, so a handler may read and set
// any control. Handlers are installed once, before other threads use the control.
//
// The user's actions (a click, typing, a pick, the mouse over a label) come from the binding,
// which calls Click, Type, Pick, MouseMove and MouseLeave; their handlers run on the calling
// thread, outside the control's lock.
//
// A set call that leaves the value as it was reports nothing and runs no change handler: the bars
// and labels are set many times a second with mostly the same values, and the observer repaints
// only what really changed.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/model/colour.h"
#include "ui/model/control_table.h"

namespace tarnbeck::model {

class Control;

// Told of every change of a control or of the window. Called on the thread that made the change,
// outside every lock of the model; must return quickly and never wait for another thread.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void ControlChanged(const Control& control) = 0;
  virtual void WindowChanged() = 0;
};

// Where a control reports its changes; MainForm owns it.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual void Notify(const Control& control) const = 0;
};

// What every control has: its row of the control table, a text (a caption for buttons, check
// boxes, labels, group boxes and panels; the contents of an edit box), enabled and visible.
class Control {
 public:
  Control(const ControlSpec& spec, const ChangeSink& sink);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const ControlSpec& spec() const { return spec_; }
  std::string_view name() const { return spec_.name; }

  std::string Text() const;
  virtual void SetText(std::string text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  // A short text that says more about the control, shown when the mouse rests on it (a disabled
  // control included); empty for none. Plain text.
  std::string Hint() const;
  void SetHint(std::string hint);

  // The user clicks the control: the click handler runs, but only while the control is enabled
  // (a disabled button sends no click).
  void Click();
  void SetClickHandler(std::function<void()> handler);

 protected:
  void Changed() const { sink_.Notify(*this); }
  // Stores `text` under the lock without reporting it; true when it differs from the text held.
  bool ReplaceText(std::string text);
  mutable std::mutex mu_;

 private:
  const ControlSpec& spec_;
  const ChangeSink& sink_;
  std::string text_;     // guarded by mu_
  std::string hint_;     // guarded by mu_
  bool enabled_ = true;  // guarded by mu_
  bool visible_ = true;  // guarded by mu_
  std::function<void()> on_click_;
};

using Button = Control;
using GroupBox = Control;

// A one-line edit box. Its change handler runs on every change of the text, whoever sets it;
// setting the text it already holds is no change.
class EditBox final : public Control {
 public:
  using Control::Control;
  void SetText(std::string text) override;
  void SetChangeHandler(std::function<void()> handler);

  // The user typed a character, which makes the text `text_after`. The typed handler runs first,
  // with that text; then the text is set (and the change handler runs). The binding raises this
  // for typed characters only: a paste or a text set by the program is no typing.
  void Type(std::string text_after);
  void SetTypedHandler(std::function<void(const std::string& text_after)> handler);

  // The user pressed Enter in the box: the enter handler runs.
  void Enter();
  void SetEnterHandler(std::function<void()> handler);

 private:
  std::function<void()> on_change_;
  std::function<void(const std::string&)> on_typed_;
  std::function<void()> on_enter_;
};

class Label final : public Control {
 public:
  Label(const ControlSpec& spec, const ChangeSink& sink);
  Colour TextColour() const;
  void SetTextColour(Colour colour);

  // The mouse moves over the label (raised on every move), and leaves it (raised once).
  void MouseMove();
  void SetMouseMoveHandler(std::function<void()> handler);
  void MouseLeave();
  void SetMouseLeaveHandler(std::function<void()> handler);

 private:
  Colour text_colour_;  // guarded by mu_
  std::function<void()> on_mouse_move_;
  std::function<void()> on_mouse_leave_;
};

class Panel final : public Control {
 public:
  using Control::Control;
  Colour Background() const;  // kSystemColour: the button face
  void SetBackground(Colour colour);

 private:
  Colour background_ = kSystemColour;  // guarded by mu_
};

class CheckBox final : public Control {
 public:
  CheckBox(const ControlSpec& spec, const ChangeSink& sink);
  bool Ticked() const;
  void SetTicked(bool ticked);

 private:
  bool ticked_;  // guarded by mu_
};

// A drop-down list that cannot be typed into. Setting the current index raises no change event;
// Pick (the user's choice) does.
class DropDownList final : public Control {
 public:
  DropDownList(const ControlSpec& spec, const ChangeSink& sink);
  std::vector<std::string> Entries() const;
  // -1 when there is no current entry.
  int CurrentIndex() const;
  // An index outside the entries leaves no current entry. Runs no change handler.
  void SetCurrentIndex(int index);
  // Text of the current entry; empty when there is none.
  std::string CurrentText() const;
  void SetChangeHandler(std::function<void()> handler);
  // The user picks entry `index`: it becomes current, then the change handler runs (also when the
  // entry was current already).
  void Pick(int index);

 private:
  std::vector<std::string> entries_;  // fixed at build
  int current_ = 0;                   // guarded by mu_
  std::function<void()> on_change_;
};

// A smooth progress bar over 0 .. maximum, 64-bit (the binding maps it onto its widget's range).
class ProgressBar final : public Control {
 public:
  ProgressBar(const ControlSpec& spec, const ChangeSink& sink);
  std::int64_t Maximum() const;
  // A maximum below 0 is taken as 0; the position is held within the new range.
  void SetMaximum(std::int64_t maximum);
  // The position held: a value outside 0 .. maximum is held at the nearer end.
  std::int64_t Position() const;
  void SetPosition(std::int64_t position);

 private:
  std::int64_t maximum_;       // guarded by mu_
  std::int64_t position_ = 0;  // guarded by mu_
};

}  // namespace tarnbeck::model
