// The main window in Qt: one widget per control of the form, kept up to date from the model, with
// the user's actions passed on to the model.
//
// Built and used on the GUI thread. The model may change on any thread: a change only marks the
// control dirty and queues one refresh on the GUI thread, so a worker never waits for the window.
//
// The window is laid out for its texts in the fonts they are drawn in (see ui::LayOutControls): the
// captions it has shown and the widest values its labels can show. A text wider than any before
// lays it out again, which may widen the window by what that text needs. Tab follows the controls
// in reading order.
// Destroy it only when no other thread changes the form any more (the job has been ended).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/drop.h"
#include "ui/focus_neighbour.h"
#include "ui/model/main_form.h"
#include "ui/window_layout.h"

class QLineEdit;

namespace tarnbeck::qt {

class QtDialogService;

// A hint as a tooltip shows it: plain text, never read as markup; empty for none.
QString AsToolTip(const QString& hint);

class MainWindow final : public QWidget, private model::ModelObserver {
  Q_OBJECT

 public:
  // Creates the widgets from the form's control table in build order, shows the form's current
  // state and observes the form from then on. `form` must outlive the window.
  explicit MainWindow(model::MainForm& form);
  ~MainWindow() override;

  // Runs on every close of the window (close box, a close request of the model), before the
  // window closes; the window closes only when it returns true.
  void SetCloseHandler(std::function<bool()> handler) { on_close_ = std::move(handler); }

  // Files dragged onto the window itself or onto the source, destination or sound box are taken
  // as ui/drop.h says, for `ui` (which must outlive the window); the cursor refuses every other
  // drag. Until this is called every drag is refused. GUI thread.
  void TakeDropsFor(ui::UiContext& ui) { drops_for_ = &ui; }

  // The window's button clicks and its close wait while a box or dialog of `dialogs` runs on the
  // window's thread; they run, in order, once it has closed. A user's clicks and closes are held
  // back by a box anyway; this holds back those the program makes, so that no handler runs inside
  // a box that another handler has opened. `dialogs` must outlive the window.
  void HoldWhileDialogOpen(QtDialogService& dialogs);

  // The widget of the control named `name`; nullptr when there is none.
  QWidget* WidgetOf(std::string_view name) const;

  // The layout in force. GUI thread.
  const ui::WindowLayout& Layout() const { return layout_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ModelObserver: any thread, never blocks.
  void ControlChanged(const model::Control& control) override;
  void WindowChanged() override;
  void QueueRefresh();  // call with mu_ held

  // GUI thread: copies the state of every dirty control (and of the window) into the widgets.
  void Refresh();
  void RefreshControl(std::size_t index);
  void RefreshWindow();

  void Connect(std::size_t index);
  void SetTabOrder();
  // Makes room for `text` in the label of row `index` when its text counts for the layout; true
  // when it needed more room than the layout gave.
  bool MakeRoomFor(std::size_t index, const QString& text);
  void ApplyLayout();
  void TextEdited(std::size_t index, QLineEdit* edit, const QString& text);
  // Gives the focus to the control that `arrow` leads to from `from` (see
  // ui::NeighbourInDirection).
  void MoveFocus(QWidget* from, ui::ArrowKey arrow);
  void RunOrHold(std::function<void()> action);
  // A drag or drop event over the window: accepted (and, for a drop, carried out) when the drop
  // is taken where the pointer is (a box, or the window), refused otherwise.
  void Dragged(QDropEvent* event);
  void RunHeld();

  model::MainForm& form_;
  std::vector<QWidget*> widgets_;  // one per form control, in build order
  std::function<bool()> on_close_;
  ui::UiContext* drops_for_ = nullptr;
  QtDialogService* dialogs_ = nullptr;
  std::vector<std::function<void()>> held_;  // GUI thread only: held clicks
  bool close_held_ = false;                  // GUI thread only

  std::mutex mu_;
  std::vector<bool> dirty_;      // guarded by mu_
  bool window_dirty_ = false;    // guarded by mu_
  bool refresh_queued_ = false;  // guarded by mu_

  // GUI thread only.
  ui::TextWidths needed_{};  // the widest text of each row whose text counts, in pixels
  ui::WindowLayout layout_;
  std::uint64_t repaints_seen_ = 0;
  std::uint64_t closes_seen_ = 0;
  std::string focus_seen_;
  QLineEdit* typing_into_ = nullptr;  // the edit box a character key is being typed into
};

}  // namespace tarnbeck::qt
