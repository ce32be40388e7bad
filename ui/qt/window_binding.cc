/*
 * Binds the model's main form to Qt widgets. The constructor makes one widget per control-table
 * row, sizes and places them, sets the tab order and connects each widget's signals back to its
 * control. ControlChanged and WindowChanged mark state dirty under mu_ and queue a single Refresh,
 * which copies the model into the widgets and redoes the layout when a text grows wider. An event
 * filter turns arrow keys into spatial focus moves, sends label mouse events to the model and
 * keeps drags away from the edit boxes so that Dragged can decide them. Button and Enter actions,
 * and a close, wait while a dialog is open and run once the dialog service settles.
 */
#include "ui/qt/window_binding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include "ui/focus_neighbour.h"
#include "ui/qt/control_widgets.h"
#include "ui/qt/dialog_service.h"
#include "ui/widest_texts.h"
#include "ui/window_layout.h"

namespace tarnbeck::qt {
namespace {

constexpr int kFontPixels = 10;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The palette of `widget` with `role` in `colour`, or in the style's colour for kSystemColour.
void SetColour(QWidget* widget, QPalette::ColorRole role, model::Colour colour) {
  QPalette palette = widget->palette();
  const QColor wanted = colour ? QColor(colour->red, colour->green, colour->blue)
                               : widget->style()->standardPalette().color(role);
  // Returns early when nothing changed, so a refresh does not set the palette and repaint the
  // widget every time.
  if (palette.color(role) == wanted) return;
  palette.setColor(role, wanted);
  widget->setPalette(palette);
}

// A key that types a character: it has text, none of it a control character, and neither Ctrl nor
// Alt is held.
bool TypesCharacter(const QKeyEvent& key) {
  if (key.text().isEmpty()) return false;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  for (QChar c : key.text()) {
    // Backspace and Tab carry control characters as their text, so they do not count as typing.
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

// A caption as a button, a check box or a group box shows it: every '&' as itself, not as the
// mark of a keyboard shortcut.
QString WithoutShortcut(QString text) {
  // Example: "Save & Quit" becomes "Save && Quit", which the widget shows with a single '&'.
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A caption as the window's title shows it: "[*]" as itself, not as the mark of unsaved changes.
QString AsWindowTitle(QString text) {
  return text.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

std::optional<ui::ArrowKey> ArrowOf(const QKeyEvent& key) {
  // Arrows pressed with Ctrl, Alt or Meta are left to the widget.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return std::nullopt;
  }
  switch (key.key()) {
    case Qt::Key_Left:
      return ui::ArrowKey::kLeft;
    case Qt::Key_Right:
      return ui::ArrowKey::kRight;
    case Qt::Key_Up:
      return ui::ArrowKey::kUp;
    case Qt::Key_Down:
      return ui::ArrowKey::kDown;
    default:
      return std::nullopt;
  }
}

// Whether `widget` uses `arrow` itself: an edit box moves its cursor left and right, the drop-down
// list changes its entry up and down. Buttons and check boxes use none.
bool UsesArrow(const QWidget* widget, ui::ArrowKey arrow) {
  const bool horizontal = arrow == ui::ArrowKey::kLeft || arrow == ui::ArrowKey::kRight;
  if (qobject_cast<const QLineEdit*>(widget) != nullptr) return horizontal;
  if (qobject_cast<const QComboBox*>(widget) != nullptr) return !horizontal;
  return false;
}

}  // namespace

QString AsToolTip(const QString& hint) {
  if (hint.isEmpty()) return {};
  // Turned into a rich-text tooltip, which Qt wraps, with '<' and '&' escaped so that they show as
  // written.
  return Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal);
}

// Only title, system menu, minimise and close hints: there is no maximise button.
MainWindow::MainWindow(model::MainForm& form)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(form),
      dirty_(form.Controls().size(), true),
      window_dirty_(true) {
  setObjectName("MainForm");
  setAcceptDrops(true);
  // The rows are sized for a small dialog font (labels 17 pixels high, columns 57 to 105 wide).
  QFont small = font();
  small.setPixelSize(kFontPixels);
  setFont(small);

  const auto table = model::ControlTable();
  widgets_.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    QWidget* parent = this;
    // WidgetOf searches only the widgets made so far, so a container row must come before its
    // children in the table; when it is not found, the window becomes the parent.
    if (!table[i].container.empty()) parent = WidgetOf(table[i].container);
    widgets_.push_back(MakeControlWidget(table[i], parent != nullptr ? parent : this));
    Connect(i);
  }
  // Room for the captions as built and for the widest value each label can show.
  for (std::size_t i = 0; i < table.size(); ++i) {
    MakeRoomFor(i, Utf8(form_.Controls()[i]->Text()));
    for (const std::string_view value : ui::WidestTexts(table[i].name)) {
      MakeRoomFor(i, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
  }
  ApplyLayout();
  // The percentages sit over their bars, which are docked before them but must not cover them.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].transparent) widgets_[i]->raise();
  }
  // After ApplyLayout, because the tab order follows the widgets' placed positions.
  SetTabOrder();

  {
    std::lock_guard lock(mu_);
    refresh_queued_ = true;  // the refresh below shows the whole form
  }
  Refresh();
  form_.SetObserver(this);
}

MainWindow::~MainWindow() { form_.SetObserver(nullptr); }

QWidget* MainWindow::WidgetOf(std::string_view name) const {
  // Widget i belongs to table row i. Returns nullptr when no widget made so far has that name.
  const auto table = model::ControlTable();
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    if (table[i].name == name) return widgets_[i];
  }
  return nullptr;
}

void MainWindow::Connect(std::size_t index) {
  model::Control& control = *form_.Controls()[index];
  QWidget* widget = widgets_[index];
  switch (control.spec().kind) {
    case model::ControlKind::kPushButton:
      // Clicks go through RunOrHold, so while a box is open they wait and run after it.
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              [this, &control] { RunOrHold([&control] { control.Click(); }); });
      // The filter on each focus-taking widget lets the arrow keys move between them.
      widget->installEventFilter(this);
      break;
    case model::ControlKind::kCheckBox:
      // clicked: the user's toggles only, not those the refresh makes.
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this, [&control](bool checked) {
        static_cast<model::CheckBox&>(control).SetTicked(checked);
      });
      widget->installEventFilter(this);
      break;
    case model::ControlKind::kDropDownList:
      // activated fires only on the user's choice, not on the setCurrentIndex that Refresh calls.
      connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
              [&control](int i) { static_cast<model::DropDownList&>(control).Pick(i); });
      widget->installEventFilter(this);
      break;
    case model::ControlKind::kEditBox: {
      auto* edit = static_cast<QLineEdit*>(widget);
      edit->setAcceptDrops(false);  // the window takes the drags over the boxes
      edit->installEventFilter(this);
      // textEdited fires on user edits but not on setText, so a refresh does not echo back into
      // the model.
      connect(edit, &QLineEdit::textEdited, this,
              [this, index, edit](const QString& text) { TextEdited(index, edit, text); });
      // Enter is held while a box is open, just like a button click.
      connect(edit, &QLineEdit::returnPressed, this, [this, &control] {
        RunOrHold([&control] { static_cast<model::EditBox&>(control).Enter(); });
      });
      break;
    }
    case model::ControlKind::kLabel:
      // Only labels with a hand cursor get the filter, so only they report clicks and mouse moves.
      if (control.spec().hand_cursor) widget->installEventFilter(this);
      break;
    default:
      break;
  }
}

void MainWindow::SetTabOrder() {
  std::vector<QWidget*> takers;
  std::vector<ui::Rect> places;
  for (QWidget* widget : widgets_) {
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    const QPoint origin = widget->mapTo(this, QPoint(0, 0));
    takers.push_back(widget);
    places.push_back(ui::Rect{origin.x(), origin.y(), widget->width(), widget->height()});
  }
  QWidget* previous = nullptr;
  // ReadingOrder gives indices into places, and each consecutive pair is chained with setTabOrder.
  for (const std::size_t i : ui::ReadingOrder(places)) {
    if (previous != nullptr) QWidget::setTabOrder(previous, takers[i]);
    previous = takers[i];
  }
}

bool MainWindow::MakeRoomFor(std::size_t index, const QString& text) {
  // Rows whose text does not count for width are left alone; false means the layout need not
  // change.
  if (!ui::TextCounts(model::ControlTable()[index].name)) return false;
  // A pixel more than the advance: a glyph may reach past it by a fraction of one.
  const int width = widgets_[index]->fontMetrics().horizontalAdvance(text) + 1;
  // needed_ only grows here: a shorter text leaves the width as it was.
  if (width <= needed_[index]) return false;
  needed_[index] = width;
  return true;
}

void MainWindow::ApplyLayout() {
  // The whole layout is recomputed from the widths, and the window takes a fixed size, so the user
  // cannot resize it.
  layout_ = ui::LayOutControls(needed_);
  setFixedSize(layout_.client_width, layout_.client_height);
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    const ui::Rect& r = layout_.places[i];
    widgets_[i]->setGeometry(r.x, r.y, r.width, r.height);
  }
}

void MainWindow::TextEdited(std::size_t index, QLineEdit* edit, const QString& text) {
  auto& box = static_cast<model::EditBox&>(*form_.Controls()[index]);
  // typing_into_ is set by the filter on a character key press, and one use clears it. Example:
  // typing 'a' gives Type, while Ctrl+V, Backspace or a context-menu paste give SetText.
  const bool typed = typing_into_ == edit;
  typing_into_ = nullptr;
  if (typed) {
    box.Type(text.toStdString());
  } else {
    box.SetText(text.toStdString());
  }
}

void MainWindow::Dragged(QDropEvent* event) {
  // The boxes leave their drags to the window, which decides by the box under the pointer.
  ui::DropTarget target = ui::DropTarget::kWindow;
  // Walks from the child under the pointer up through its parents, so a drop on a box's inner part
  // still finds the box. When no named box is found, the target stays kWindow.
  for (QWidget* under = childAt(event->position().toPoint()); under != nullptr;
       under = under->parentWidget()) {
    const QString name = under->objectName();
    if (name == QLatin1String("Ed_Source")) target = ui::DropTarget::kSourceBox;
    if (name == QLatin1String("Ed_Destination")) target = ui::DropTarget::kDestinationBox;
    if (name == QLatin1String("Ed_Sound")) target = ui::DropTarget::kSoundBox;
  }
  const QMimeData* mime = event->mimeData();
  std::optional<std::vector<std::string>> paths;
  if (mime != nullptr && mime->hasFormat(QStringLiteral("text/uri-list"))) {
    // The list's bytes as they came: a name that is not UTF-8 stays that name.
    const QByteArray list = mime->data(QStringLiteral("text/uri-list"));
    paths = ui::LocalPathsOfUriList(
        std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
  }
  const ui::Drop drop =
      paths && drops_for_ != nullptr ? ui::PlanDrop(drops_for_->app, target, *paths) : ui::Drop{};
  if (drop.kind == ui::Drop::Kind::kRefused) {
    event->ignore();  // the cursor says no
    return;
  }
  // Accepting on enter and move is what lets the drop event arrive; only the drop event itself
  // hands the drop to TakeDrop.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop) ui::TakeDrop(*drops_for_, drop);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { Dragged(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { Dragged(event); }

void MainWindow::dropEvent(QDropEvent* event) { Dragged(event); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The arrow check comes first for every filtered widget, so Up and Down in an edit box, and Left
  // and Right in a combo, move focus instead.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    const std::optional<ui::ArrowKey> arrow = ArrowOf(*static_cast<QKeyEvent*>(event));
    auto* widget = static_cast<QWidget*>(watched);
    if (arrow && !UsesArrow(widget, *arrow)) {
      MoveFocus(widget, *arrow);
      return true;
    }
  }
  // For edit boxes, drags are refused to the box itself, and the key press decides whether the
  // textEdited that follows counts as typing.
  if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
      // Never the box's own: it would take a file's name as text. The window decides.
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      typing_into_ = TypesCharacter(*static_cast<QKeyEvent*>(event)) ? edit : nullptr;
    } else if (event->type() == QEvent::KeyRelease) {
      typing_into_ = nullptr;
    }
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto table = model::ControlTable();
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    // Only label rows act here; buttons, check boxes and combos pass on after the arrow check.
    if (widgets_[i] != widget || table[i].kind != model::ControlKind::kLabel) continue;
    auto& label = static_cast<model::Label&>(*form_.Controls()[i]);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) label.Click();
        break;
      case QEvent::MouseMove:
        label.MouseMove();
        break;
      case QEvent::Leave:
        label.MouseLeave();
        break;
      default:
        break;
    }
  }
  // The base returns false, so the label and the other widgets still get every event.
  return QWidget::eventFilter(watched, event);
}

void MainWindow::MoveFocus(QWidget* from, ui::ArrowKey arrow) {
  // Rectangles are in window coordinates, because widgets inside a group box have positions
  // relative to the box.
  const auto rect_in_window = [this](const QWidget* widget) {
    const QPoint origin = widget->mapTo(this, QPoint(0, 0));
    return ui::Rect{origin.x(), origin.y(), widget->width(), widget->height()};
  };
  std::vector<QWidget*> takers;
  std::vector<ui::Rect> places;
  for (QWidget* widget : widgets_) {
    // Disabled and hidden widgets are skipped here, unlike in SetTabOrder, which lists every focus
    // taker once at build time.
    if (widget == from || widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled() ||
        !widget->isVisibleTo(this)) {
      continue;
    }
    takers.push_back(widget);
    places.push_back(rect_in_window(widget));
  }
  if (const auto next = ui::NeighbourInDirection(places, rect_in_window(from), arrow)) {
    takers[*next]->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::HoldWhileDialogOpen(QtDialogService& dialogs) {
  dialogs_ = &dialogs;
  // Queued: the held actions run once the code that opened the box, or that waits, has gone on.
  connect(&dialogs, &QtDialogService::Settled, this, &MainWindow::RunHeld, Qt::QueuedConnection);
}

void MainWindow::RunOrHold(std::function<void()> action) {
  if (dialogs_ != nullptr && dialogs_->DialogOpen()) {
    held_.push_back(std::move(action));
    return;
  }
  action();
}

void MainWindow::RunHeld() {
  // An action may open a box itself; the loop then stops, and the remaining actions wait for the
  // next Settled.
  while (!held_.empty() && (dialogs_ == nullptr || !dialogs_->DialogOpen())) {
    const std::function<void()> action = std::move(held_.front());
    held_.erase(held_.begin());
    action();
  }
  // A close asked for while a box was open is retried only after every held action has run.
  // dialogs_ is not null here, since close_held_ is set only when it is.
  if (close_held_ && held_.empty() && !dialogs_->DialogOpen()) {
    close_held_ = false;
    if (isVisible()) close();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // With a box open, the close is remembered and retried by RunHeld, so the box's caller finishes
  // first.
  if (dialogs_ != nullptr && dialogs_->DialogOpen()) {
    event->ignore();
    close_held_ = true;
    return;
  }
  // The handler may put the close off (a job that must end first asks for it again).
  if (on_close_ && !on_close_()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::ControlChanged(const model::Control& control) {
  const auto table = model::ControlTable();
  const std::ptrdiff_t index = &control.spec() - table.data();
  std::lock_guard lock(mu_);
  if (index >= 0 && static_cast<std::size_t>(index) < dirty_.size()) {
    dirty_[static_cast<std::size_t>(index)] = true;
  } else {
    window_dirty_ = true;  // not a row of the table: refresh everything with the window
    dirty_.assign(dirty_.size(), true);
  }
  // Called with mu_ held, because QueueRefresh reads and sets refresh_queued_.
  QueueRefresh();
}

void MainWindow::WindowChanged() {
  std::lock_guard lock(mu_);
  window_dirty_ = true;
  QueueRefresh();
}

// At most one Refresh is queued at a time, and changes that arrive before it runs only mark more
// rows. Example: fifty progress updates between two loop passes give one refresh.
void MainWindow::QueueRefresh() {
  if (refresh_queued_) return;
  refresh_queued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void MainWindow::Refresh() {
  std::vector<bool> dirty;
  bool window_dirty = false;
  {
    std::lock_guard lock(mu_);
    // The taken copy is worked through outside the lock, while dirty_ keeps its size with every
    // row clean.
    dirty.swap(dirty_);
    dirty_.assign(dirty.size(), false);
    window_dirty = window_dirty_;
    window_dirty_ = false;
    // Cleared under the lock, so a change made during this refresh queues a new one.
    refresh_queued_ = false;
  }
  // Outside the lock: a widget's signal may run a handler that changes the model again.
  bool wider = false;
  for (std::size_t i = 0; i < dirty.size(); ++i) {
    if (!dirty[i]) continue;
    RefreshControl(i);
    // "|| wider" keeps MakeRoomFor running for every dirty row, not only until the first one
    // widens.
    wider = MakeRoomFor(i, Utf8(form_.Controls()[i]->Text())) || wider;
  }
  if (wider) ApplyLayout();
  // Window state comes last, so the focus it sets lands on widgets whose enabled and visible state
  // is already updated.
  if (window_dirty) RefreshWindow();
}

void MainWindow::RefreshControl(std::size_t index) {
  model::Control& control = *form_.Controls()[index];
  QWidget* widget = widgets_[index];
  // Each setter runs only on a change, so an unchanged refresh costs no repaint and emits no
  // signal.
  if (widget->isEnabled() != control.Enabled()) widget->setEnabled(control.Enabled());
  // isHidden equal to Visible means the widget and the model disagree.
  if (widget->isHidden() == control.Visible()) widget->setVisible(control.Visible());
  const QString hint = AsToolTip(Utf8(control.Hint()));
  if (widget->toolTip() != hint) widget->setToolTip(hint);
  const QString text = Utf8(control.Text());

  switch (control.spec().kind) {
    case model::ControlKind::kLabel: {
      auto* label = static_cast<QLabel*>(widget);
      if (label->text() != text) label->setText(text);
      SetColour(label, QPalette::WindowText, static_cast<model::Label&>(control).TextColour());
      break;
    }
    case model::ControlKind::kPanel: {
      auto* panel = static_cast<QLabel*>(widget);
      if (panel->text() != text) panel->setText(text);
      const model::Colour background = static_cast<model::Panel&>(control).Background();
      // Auto-fill only when the panel has a colour of its own; without one, the parent's
      // background shows through.
      panel->setAutoFillBackground(background.has_value());
      SetColour(panel, QPalette::Window, background);
      break;
    }
    case model::ControlKind::kEditBox: {
      auto* edit = static_cast<QLineEdit*>(widget);
      if (edit->text() != text) edit->setText(text);
      break;
    }
    case model::ControlKind::kPushButton:
    case model::ControlKind::kCheckBox: {
      auto* button = static_cast<QAbstractButton*>(widget);
      const QString shown = WithoutShortcut(text);
      if (button->text() != shown) button->setText(shown);
      // Only check boxes carry a tick. setChecked does not emit clicked, so the model is not told
      // back.
      if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setChecked(static_cast<model::CheckBox&>(control).Ticked());
      }
      break;
    }
    case model::ControlKind::kDropDownList: {
      auto* combo = static_cast<QComboBox*>(widget);
      combo->setCurrentIndex(static_cast<model::DropDownList&>(control).CurrentIndex());
      break;
    }
    case model::ControlKind::kGroupBox: {
      auto* group = static_cast<QGroupBox*>(widget);
      const QString shown = WithoutShortcut(text);
      if (group->title() != shown) group->setTitle(shown);
      break;
    }
    case model::ControlKind::kProgressBar: {
      auto& bar = static_cast<model::ProgressBar&>(control);
      static_cast<QProgressBar*>(widget)->setValue(BarStep(bar.Position(), bar.Maximum()));
      break;
    }
  }
}

void MainWindow::RefreshWindow() {
  model::Window& window = form_.window;
  const QString caption = AsWindowTitle(Utf8(window.Caption()));
  if (windowTitle() != caption) setWindowTitle(caption);

  const std::string focus = window.Focus();
  // Focus, repaint and close act only when the model's value differs from the one last seen: a
  // moved counter means one more request since the previous refresh.
  if (focus != focus_seen_) {
    focus_seen_ = focus;
    // A name with no widget leaves focus where it is.
    if (QWidget* widget = WidgetOf(focus)) widget->setFocus();
  }
  const std::uint64_t repaints = window.RepaintCount();
  if (repaints != repaints_seen_) {
    repaints_seen_ = repaints;
    update();
  }
  const std::uint64_t closes = window.CloseRequestCount();
  if (closes != closes_seen_) {
    closes_seen_ = closes;
    // close() goes through closeEvent, so an open box or a running job can still hold it.
    close();
  }
}

}  // namespace tarnbeck::qt
