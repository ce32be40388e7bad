// The main window on the Win32 API: one native control per control of the form, kept up to date
// from the model, with the user's clicks, ticks, picks and edits passed on to the model.
//
// Created and used on the window's thread (the one that runs the message loop). The model may
// change on any thread: a change posts one private message to the window (at most one is pending
// at a time), and the window's thread then reads the whole model; a worker never waits for the
// window, and the window's thread never waits on a worker.
//
// The window has the control table's fixed size and places, widened where its texts need it (the
// captions it has shown and the widest values its labels can show: laid out as the Qt window is,
// by ui::LayOutControls, plain arithmetic), the system's message font, and the model's colours for
// the strips and labels. The table's places are for 96 dots per inch; the window scales them, and
// the font, for the display's.
//
// The keyboard works as in the Qt window: Tab and Shift+Tab go through the controls that take the
// focus in reading order (rows from top to bottom, left to right), an arrow key that a control
// does not use itself moves the focus to the neighbour that way (ui::NeighbourInDirection), Enter
// in an edit box is that box's Enter, and a character typed into an edit box reaches the model as
// typing (EditBox::Type), while a paste or a text set otherwise is a plain change. The focus goes
// where the model puts it (Window::SetFocus).
//
// A control's hint is its tooltip, over a disabled control too. The mail link takes clicks (with
// the hand cursor) and the mouse's coming and going. Files dropped onto the window are taken as
// ui/drop.h says. When the session ends, the window closes as its close box closes it, and waits,
// serving its messages, for what the close puts off (a running job's end): Windows ends the
// program once the window has answered.
//
// Destroy it only when no other thread changes the form any more.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/focus_neighbour.h"
#include "ui/handlers.h"
#include "ui/model/main_form.h"
#include "ui/window_layout.h"

namespace tarnbeck::win32ui {

class MainWindow final : private model::ModelObserver {
 public:
  // Creates the window and its controls (hidden) from the form's control table in build order,
  // shows the form's current state and observes the form from then on. `form` must outlive the
  // window. `dpi`: the dots per inch to lay the window out for; 0 for the display's.
  explicit MainWindow(model::MainForm& form, int dpi = 0);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Runs on every close of the window (close box, a close request of the model), before the
  // window closes; the window closes only when it returns true.
  void SetCloseHandler(std::function<bool()> handler) { on_close_ = std::move(handler); }

  // Files dropped onto the window itself or onto the source, destination or sound box are taken as
  // ui/drop.h says, for `ui` (which must outlive the window); until this is called none is taken.
  // Window's thread.
  void TakeDropsFor(ui::UiContext& ui);

  // Shows the window in the middle of the screen.
  void Show();
  // Runs the message loop until the window is destroyed; its exit code (0).
  int RunMessageLoop();
  // Serves `message` (an MSG* taken from the thread's queue) as the message loop does: Tab and
  // Shift+Tab move the focus, everything else is dispatched. Window's thread.
  void ServeMessage(void* message);

  // The window's handle (an HWND), for the dialog service's owner.
  void* Handle() const { return window_; }
  // The handle of the control named `name`; nullptr when there is none.
  void* HandleOf(std::string_view name) const;
  // The tooltip control (an HWND). Each control is a tool of it by its handle (TTF_IDISHWND) and,
  // for when it is disabled, by its row's index in the window's area.
  void* ToolTips() const { return tooltips_; }

  // The window procedure's work; window's thread.
  std::intptr_t OnMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
  // The work of the control of row `index` on `message` before the control's own; nullopt when
  // the control does its own. Window's thread.
  std::optional<std::intptr_t> OnControlMessage(std::size_t index, unsigned message,
                                                std::uintptr_t wparam, std::intptr_t lparam);

 private:
  void ControlChanged(const model::Control& control) override;
  void WindowChanged() override;
  void PostRefresh();
  void Refresh();
  void RefreshControl(std::size_t index);
  void Command(std::size_t index, unsigned code);
  // The controls that take the focus, stacked in reading order: the order of Tab.
  void SetTabOrder();
  // Gives the focus to the control that `arrow` leads to from row `from`.
  void MoveFocus(std::size_t from, ui::ArrowKey arrow);
  void FocusControl(void* control);
  void AddTools();
  // Moves the tools by the window's area to their controls' places.
  void PlaceTools();
  void SetHint(std::size_t index, const std::string& hint);
  void Dropped(void* drop);
  // The session ends when this returns: closes the window as its close box does and serves the
  // messages until what the close put off has closed it.
  void EndSession();
  // Places every control for the texts measured so far (ui::LayOutControls).
  void ApplyLayout();
  // Measures `text` for row `index` when its text counts for the layout; true when it needs more
  // room than the row had.
  bool MakeRoomFor(std::size_t index, const std::wstring& text);
  std::intptr_t Colours(void* dc, void* control_window);
  // `length` of the table's 96 dots per inch in the window's pixels.
  int Scaled(int length) const;

  model::MainForm& form_;
  int dpi_ = 96;
  void* window_ = nullptr;       // HWND
  void* font_ = nullptr;         // HFONT
  void* tooltips_ = nullptr;     // HWND
  std::vector<void*> controls_;  // HWND per form control, in build order
  std::vector<void*> brushes_;   // HBRUSH per form control (panels with a colour), or null
  std::function<bool()> on_close_;
  std::atomic<bool> refresh_posted_{false};
  bool refreshing_ = false;  // window's thread: the texts set by Refresh are no user's edits
  std::uint64_t closes_seen_ = 0;
  ui::TextWidths needed_{};  // window's thread: the widest text of each row that counts, at 96 dpi
  // Window's thread.
  std::string focus_seen_;         // the model's focus last applied
  void* focus_control_ = nullptr;  // HWND: the control that has, or gets back, the focus
  std::size_t typing_into_ = ~std::size_t{0};  // the edit box a character is being typed into
  std::vector<std::string> hints_;             // the tooltip's text of each control
  bool mouse_tracked_ = false;                 // the mail link is told when the mouse leaves it
  ui::UiContext* drops_for_ = nullptr;
};

}  // namespace tarnbeck::win32ui
