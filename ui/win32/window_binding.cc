/*
 * Builds one native child window per row of the model's control table and keeps them in step with
 * the model. The constructor registers the class, creates the frame with `this` as its creation
 * parameter, creates and subclasses the controls, measures their texts and lays them out. Model
 * changes arrive as observer calls on any thread and only post kRefreshMessage; OnMessage then
 * runs Refresh, which copies every control's state to its native control and lays the window out
 * again when a text grew. User input goes the other way: WM_COMMAND reaches Command, which calls
 * the model's control, and WM_CTLCOLORSTATIC is answered by Colours.
 */
#include "ui/win32/window_binding.h"

#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <optional>
#include <string>

#include "platform/win32/wide.h"
#include "ui/widest_texts.h"
#include "ui/win32/window_parts.h"
#include "ui/window_layout.h"

namespace tarnbeck::win32ui {
namespace {

// Posted by PostRefresh; the WM_APP range keeps it apart from system and control messages.
constexpr UINT kRefreshMessage = WM_APP + 1;
// The control of row i has the id kFirstControlId + i; WM_COMMAND and WM_CTLCOLORSTATIC turn ids
// back into rows by subtracting it, and ids outside [100, 100 + rows) are not the table's.
constexpr int kFirstControlId = 100;
// Example: position 250 of maximum 1000 is a share of 0.25, sent as 2500.
constexpr int kBarRange = 10000;  // the native bar's range; the model's 64-bit range maps onto it
constexpr wchar_t kWindowClass[] = L"TarnbeckMainWindow";

// Until WM_NCCREATE stores the pointer, the user data is zero, so earlier messages go to
// DefWindowProcW.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && self->Handle() != nullptr) {
    return static_cast<LRESULT>(self->OnMessage(message, wparam, lparam));
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A control's procedure before its own: the window's work on it (MainWindow::OnControlMessage).
LRESULT CALLBACK ControlProcedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR index, DWORD_PTR window) {
  // WM_NCDESTROY is the control's last message, so the subclass that holds the MainWindow pointer
  // is removed there.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(control, ControlProcedure, index);
    return DefSubclassProc(control, message, wparam, lparam);
  }
  // `index` is the row given to SetWindowSubclass as the subclass id; `window` is the MainWindow
  // given as its reference data.
  const std::optional<std::intptr_t> taken =
      reinterpret_cast<MainWindow*>(window)->OnControlMessage(static_cast<std::size_t>(index),
                                                              message, wparam, lparam);
  // nullopt lets the control's own procedure handle the message.
  return taken ? static_cast<LRESULT>(*taken) : DefSubclassProc(control, message, wparam, lparam);
}

COLORREF ColourRef(const model::Rgb& rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// The buffer is one longer than the reported length for the terminator and is then cut to the
// count GetWindowTextW copied; an empty control gives an empty string.
std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The native window class and styles of a control of `spec`.
struct NativeKind {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

// Labels get SS_NOTIFY so that a click arrives as STN_CLICKED, which Command turns into Click;
// SS_NOPREFIX keeps an ampersand in a text from becoming an underline.
NativeKind NativeKindOf(const model::ControlSpec& spec) {
  using K = model::ControlKind;
  const DWORD align = spec.align == model::Align::kCenter  ? SS_CENTER
                      : spec.align == model::Align::kRight ? SS_RIGHT
                                                           : SS_LEFT;
  switch (spec.kind) {
    case K::kLabel:
      return {L"STATIC",
              align | SS_NOPREFIX | SS_NOTIFY |
                  (spec.vertically_centred ? DWORD{SS_CENTERIMAGE} : DWORD{0}),
              0};
    case K::kEditBox:
      return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case K::kPushButton:
      return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case K::kCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case K::kDropDownList:
      // A fixed list without an edit field; the height ApplyLayout gives it includes the open
      // list.
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case K::kGroupBox:
      return {L"BUTTON", BS_GROUPBOX, 0};
    case K::kPanel:
      // Edge: lowered uses a static edge, raised a modal frame, and anything else no border.
      return {L"STATIC", align | SS_NOPREFIX | SS_CENTERIMAGE,
              spec.edge == model::Edge::kLowered  ? DWORD{WS_EX_STATICEDGE}
              : spec.edge == model::Edge::kRaised ? DWORD{WS_EX_DLGMODALFRAME}
                                                  : DWORD{0}};
    case K::kProgressBar:
      return {PROGRESS_CLASSW, PBS_SMOOTH, 0};
  }
  // Reached only for a kind outside the listed enumerators, which gets a plain STATIC.
  return {L"STATIC", 0, 0};
}

}  // namespace

// GetWindowRect gives screen coordinates; MapWindowPoints converts both corners, the RECT read as
// two POINTs, into the parent's client coordinates.
ui::Rect RectInWindow(void* native) {
  HWND control = static_cast<HWND>(native);
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

MainWindow::MainWindow(model::MainForm& form, int dpi) : form_(form) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Registers the progress bar and standard control classes before any control is created from
  // them.
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_BTNFACE + 1 is the form a system colour takes as a class background brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);

  // The system's message font is made for the display's dots per inch.
  HDC screen = GetDC(nullptr);
  const int display_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A dpi above 0 overrides the display's; the font and every Scaled length follow dpi_.
  dpi_ = dpi > 0 ? dpi : display_dpi;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  if (display_dpi > 0) {
    // Example: a height of -12 at 96 display dpi, laid out for 144, becomes MulDiv(-12, 144, 96) =
    // -18. With a display dpi of 0 the font stays as the system gave it.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi_, display_dpi);
  }
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Grown from client size to outer frame size by AdjustWindowRectEx; ApplyLayout later resizes
  // the frame to the laid-out size.
  RECT frame{0, 0, Scaled(ui::kClientWidth), Scaled(ui::kClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The handle is stored by WM_NCCREATE; Handle() answers only once window_ is set, so the
  // messages of the creation itself go to DefWindowProcW.
  HWND window = CreateWindowExW(0, kWindowClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, this);
  window_ = window;

  const auto table = model::ControlTable();
  // Both are indexed by table row; a brush stays null until Colours makes one for that row.
  controls_.assign(table.size(), nullptr);
  brushes_.assign(table.size(), nullptr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const model::ControlSpec& spec = table[i];
    const NativeKind native = NativeKindOf(spec);
    // Created at zero size without WS_VISIBLE; ApplyLayout places the controls and RefreshControl
    // shows those the model has visible.
    HWND control = CreateWindowExW(
        native.ex_style, native.window_class, L"", WS_CHILD | WS_CLIPSIBLINGS | native.style, 0, 0,
        0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), instance,
        nullptr);
    // FALSE: no redraw, since the control is not shown yet.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (spec.kind == model::ControlKind::kProgressBar) {
      SendMessageW(control, PBM_SETRANGE32, 0, kBarRange);
    }
    if (spec.kind == model::ControlKind::kDropDownList) {
      // The cast relies on form control i having the kind of table row i, the same pairing that
      // RefreshControl and Command use.
      for (const std::string& entry :
           static_cast<model::DropDownList&>(*form_.Controls()[i]).Entries()) {
        SendMessageW(control, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(platform::win32::Wide(entry).c_str()));
      }
    }
    controls_[i] = control;
    // Only controls that take the focus or show the hand cursor are subclassed; no other control
    // reaches OnControlMessage.
    if (TakesFocus(spec.kind) || spec.hand_cursor) {
      SetWindowSubclass(control, ControlProcedure, i, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  // The containers below what they hold: the outermost at the very bottom.
  for (std::size_t i = table.size(); i-- > 0;) {
    if (table[i].kind == model::ControlKind::kPanel ||
        table[i].kind == model::ControlKind::kGroupBox) {
      SetWindowPos(static_cast<HWND>(controls_[i]), HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // After the controls exist, since each tool is registered by its control's handle.
  AddTools();
  // Room for the captions as built and for the widest value each label can show.
  for (std::size_t i = 0; i < table.size(); ++i) {
    // needed_ starts at zero for each row, so this pass records the widest of the built caption
    // and the values from ui::WidestTexts.
    MakeRoomFor(i, platform::win32::Wide(form_.Controls()[i]->Text()));
    for (const std::string_view value : ui::WidestTexts(table[i].name)) {
      MakeRoomFor(i, platform::win32::Wide(std::string(value)));
    }
  }
  // Close requests counted before the window existed count as seen, so Refresh posts WM_CLOSE only
  // for later ones.
  closes_seen_ = form_.window.CloseRequestCount();
  ApplyLayout();
  SetTabOrder();
  Refresh();
  // Observing starts last, so a change from here on posts a refresh to a fully built window.
  form_.SetObserver(this);
}

// Runs at construction and whenever Refresh finds that a text grew; the frame keeps its position
// and takes the layout's client size.
void MainWindow::ApplyLayout() {
  const ui::WindowLayout layout = ui::LayOutControls(needed_);
  HWND window = static_cast<HWND>(window_);
  RECT frame{0, 0, Scaled(layout.client_width), Scaled(layout.client_height)};
  // Uses the window's actual style so the frame matches the client size.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Every control is a child of the window itself, at its place in the window's client area: a
  // container's place plus the control's place within it.
  const auto table = model::ControlTable();
  std::vector<POINT> origin(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    POINT at{layout.places[i].x, layout.places[i].y};
    // Only rows before i are searched, so a container's row must come before the rows it holds;
    // nesting adds up, because origin[c] already includes c's own container.
    for (std::size_t c = 0; c < i; ++c) {
      if (!table[i].container.empty() && table[c].name == table[i].container) {
        at.x += origin[c].x;
        at.y += origin[c].y;
      }
    }
    origin[i] = at;
    // Example: a list laid out 21 high gets a 141-high window, the room its list drops into when
    // opened.
    const int height = table[i].kind == model::ControlKind::kDropDownList
                           ? layout.places[i].height + 120  // with its list open
                           : layout.places[i].height;
    // Edges scaled, not sizes: neighbours stay neighbours.
    const int left = Scaled(at.x);
    const int top = Scaled(at.y);
    // Example at 120 dpi: x 3, width 2 gives left 4 (3.75) and right 6 (6.25), so width 2, and a
    // neighbour at 5 starts at pixel 6 too.
    SetWindowPos(static_cast<HWND>(controls_[i]), nullptr, left, top,
                 Scaled(at.x + layout.places[i].width) - left, Scaled(at.y + height) - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The tooltips' rectangles follow the controls' new places.
  PlaceTools();
  InvalidateRect(window, nullptr, TRUE);
}

// Measures with the window's font selected into the control's DC, and puts the old font back
// before releasing the DC.
bool MainWindow::MakeRoomFor(std::size_t index, const std::wstring& text) {
  if (!ui::TextCounts(model::ControlTable()[index].name) || text.empty()) return false;
  HWND control = static_cast<HWND>(controls_[index]);
  HDC context = GetDC(control);
  const HGDIOBJ old = SelectObject(context, static_cast<HFONT>(font_));
  SIZE size{};
  GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(context, old);
  ReleaseDC(control, context);
  // A pixel more than the extent (a glyph may reach past it by a fraction of one), in the table's
  // 96 dots per inch, rounded up.
  const int width = MulDiv(size.cx + 1, 96, dpi_) + 1;
  // Only growth counts: a narrower text never shrinks the row, so the rows' widths only rise over
  // the window's life.
  if (width <= needed_[index]) return false;
  needed_[index] = width;
  return true;
}

// Example: 20 at 120 dpi is 25 pixels; MulDiv rounds to the nearest value.
int MainWindow::Scaled(int length) const { return MulDiv(length, dpi_, 96); }

MainWindow::~MainWindow() {
  // Stops observing first, so no change posts to a window being destroyed; window_ is null when
  // WM_DESTROY has already run.
  form_.SetObserver(nullptr);
  if (window_ != nullptr && IsWindow(static_cast<HWND>(window_))) {
    DestroyWindow(static_cast<HWND>(window_));
  }
  for (void* brush : brushes_) {
    if (brush != nullptr) DeleteObject(static_cast<HBRUSH>(brush));
  }
  // Brushes and the font are deleted after the controls that used them are gone.
  DeleteObject(static_cast<HFONT>(font_));
}

void MainWindow::Show() {
  HWND window = static_cast<HWND>(window_);
  RECT frame{};
  GetWindowRect(window, &frame);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centres the frame in the work area; a frame 600 wide in a work area from 0 to 1920 gets left
  // 660.
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  if (focus_control_ != nullptr) SetFocus(static_cast<HWND>(focus_control_));
}

int MainWindow::RunMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) ServeMessage(&message);
  return static_cast<int>(message.wParam);
}

void MainWindow::ServeMessage(void* message) {
  auto* taken = static_cast<MSG*>(message);
  // Tab and Shift+Tab as a dialog has them; the controls ask for the arrows and Enter they act on
  // (WM_GETDLGCODE), so those reach them.
  if (window_ != nullptr && IsDialogMessageW(static_cast<HWND>(window_), taken)) return;
  TranslateMessage(taken);
  DispatchMessageW(taken);
}

// Linear search by name; the first row with that name wins.
void* MainWindow::HandleOf(std::string_view name) const {
  const auto table = model::ControlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return controls_[i];
  }
  return nullptr;
}

void MainWindow::ControlChanged(const model::Control&) { PostRefresh(); }
void MainWindow::WindowChanged() { PostRefresh(); }

void MainWindow::PostRefresh() {
  // One pending message at most: the window's thread reads the whole model when it comes.
  if (!refresh_posted_.exchange(true)) {
    PostMessageW(static_cast<HWND>(window_), kRefreshMessage, 0, 0);
  }
}

void MainWindow::Refresh() {
  // While this is true, the EN_CHANGE raised by setting an edit box's text is not sent back to the
  // model as a user edit.
  refreshing_ = true;
  bool wider = false;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    RefreshControl(i);
    // The call comes before `|| wider`, so MakeRoomFor runs for every row and not only up to the
    // first that grows.
    wider = MakeRoomFor(i, platform::win32::Wide(form_.Controls()[i]->Text())) || wider;
  }
  if (wider) {
    ApplyLayout();
    // The tab order follows reading order, and the places have moved.
    SetTabOrder();
  }
  HWND window = static_cast<HWND>(window_);
  const std::wstring caption = platform::win32::Wide(form_.window.Caption());
  // Set only when it differs, which avoids needless repaints of the frame.
  if (TextOf(window) != caption) SetWindowTextW(window, caption.c_str());
  refreshing_ = false;
  const std::string focus = form_.window.Focus();
  // Applied only when the model's choice changed since the last refresh, so focus the user moved
  // by hand is not taken back on every refresh.
  if (focus != focus_seen_) {
    focus_seen_ = focus;
    if (void* control = HandleOf(focus)) FocusControl(control);
  }
  const std::uint64_t closes = form_.window.CloseRequestCount();
  // Any rise in the count since the last refresh posts one WM_CLOSE, however many requests came in
  // between; it passes through the close handler as the close box does.
  if (closes != closes_seen_) {
    closes_seen_ = closes;
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

void MainWindow::RefreshControl(std::size_t index) {
  model::Control& control = *form_.Controls()[index];
  HWND native = static_cast<HWND>(controls_[index]);
  const std::wstring text = platform::win32::Wide(control.Text());
  using K = model::ControlKind;
  switch (control.spec().kind) {
    case K::kProgressBar: {
      const auto& bar = static_cast<const model::ProgressBar&>(control);
      const std::int64_t maximum = bar.Maximum();
      // Example: position 3 of maximum 4 sends 7500; a maximum of 0 or less shows an empty bar.
      const long double share =
          maximum > 0 ? static_cast<long double>(bar.Position()) / maximum : 0.0L;
      SendMessageW(native, PBM_SETPOS, static_cast<WPARAM>(share * kBarRange), 0);
      break;
    }
    case K::kDropDownList: {
      const int current = static_cast<const model::DropDownList&>(control).CurrentIndex();
      // Set only when it differs; CB_SETCURSEL sends no CBN_SELCHANGE, so Command is not called
      // back.
      if (SendMessageW(native, CB_GETCURSEL, 0, 0) != current) {
        SendMessageW(native, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
      }
      break;
    }
    case K::kCheckBox: {
      const WPARAM state =
          static_cast<const model::CheckBox&>(control).Ticked() ? BST_CHECKED : BST_UNCHECKED;
      if (static_cast<WPARAM>(SendMessageW(native, BM_GETCHECK, 0, 0)) != state) {
        SendMessageW(native, BM_SETCHECK, state, 0);
      }
      // Falls through so that a check box's caption is brought in step too.
      [[fallthrough]];
    }
    default:
      if (TextOf(native) != text) SetWindowTextW(native, text.c_str());
      break;
  }
  if ((IsWindowEnabled(native) != FALSE) != control.Enabled()) {
    EnableWindow(native, control.Enabled() ? TRUE : FALSE);
  }
  // Changed only while the main window is visible: under a hidden parent IsWindowVisible is false
  // for every child, whatever its own style.
  if ((IsWindowVisible(native) != FALSE) != control.Visible() &&
      IsWindowVisible(static_cast<HWND>(window_)) != FALSE) {
    ShowWindow(native, control.Visible() ? SW_SHOWNA : SW_HIDE);
  }
  // Reads the WS_VISIBLE style itself, which is set even under a hidden parent, so a control the
  // model shows gets it before Show; SW_SHOWNA does not activate it.
  if ((GetWindowLongPtrW(native, GWL_STYLE) & WS_VISIBLE) == 0 && control.Visible()) {
    ShowWindow(native, SW_SHOWNA);
  }
  // Panels and labels are repainted so that a colour changed in the model reaches them through
  // Colours.
  if (control.spec().kind == K::kPanel || control.spec().kind == K::kLabel) {
    InvalidateRect(native, nullptr, TRUE);
  }
  SetHint(index, control.Hint());
}

// Turns a control's notification into a model call; notification codes not listed here are
// ignored.
void MainWindow::Command(std::size_t index, unsigned code) {
  model::Control& control = *form_.Controls()[index];
  HWND native = static_cast<HWND>(controls_[index]);
  using K = model::ControlKind;
  switch (control.spec().kind) {
    case K::kPushButton:
      if (code == BN_CLICKED) control.Click();
      break;
    case K::kLabel:
      if (code == STN_CLICKED) control.Click();
      break;
    case K::kCheckBox:
      if (code == BN_CLICKED) {
        // The auto check box has already flipped itself, so its new state is read back and given
        // to the model.
        static_cast<model::CheckBox&>(control).SetTicked(SendMessageW(native, BM_GETCHECK, 0, 0) ==
                                                         BST_CHECKED);
      }
      break;
    case K::kDropDownList:
      if (code == CBN_SELCHANGE) {
        // CB_GETCURSEL answers -1 when nothing is picked, and that value is passed on as -1.
        static_cast<model::DropDownList&>(control).Pick(
            static_cast<int>(SendMessageW(native, CB_GETCURSEL, 0, 0)));
      }
      break;
    case K::kEditBox:
      if (code == EN_CHANGE && !refreshing_) {
        std::string text = platform::win32::Utf8(TextOf(native));
        auto& box = static_cast<model::EditBox&>(control);
        // typing_into_ equals index only while a character typed into this box is being handled; a
        // paste or another change becomes SetText.
        if (typing_into_ == index) {
          box.Type(std::move(text));
        } else {
          box.SetText(std::move(text));
        }
      }
      break;
    default:
      break;
  }
}

// Answers WM_CTLCOLORSTATIC: sets the DC's text and background colours and returns the brush that
// paints the control's background.
std::intptr_t MainWindow::Colours(void* dc, void* control_window) {
  const int id = GetDlgCtrlID(static_cast<HWND>(control_window));
  const auto table = model::ControlTable();
  // Statics that are not the table's controls get the default colours.
  if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(table.size())) {
    return static_cast<std::intptr_t>(DefWindowProcW(static_cast<HWND>(window_), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(control_window)));
  }
  const auto index = static_cast<std::size_t>(id - kFirstControlId);
  HDC context = static_cast<HDC>(dc);
  // The background: the control's own (a panel) or that of the nearest panel holding it.
  model::Colour background = model::kSystemColour;
  std::size_t holder = index;
  // Climbs at most 8 levels from the control upward, stopping at the first panel with a colour or
  // when Find returns no container.
  for (int depth = 0; depth < 8; ++depth) {
    const model::Control& at = *form_.Controls()[holder];
    if (at.spec().kind == model::ControlKind::kPanel) {
      background = static_cast<const model::Panel&>(at).Background();
      if (background) break;
    }
    const model::Control* container = form_.Find(at.spec().container);
    if (container == nullptr) break;
    // Finds the container's row by comparing control pointers.
    for (std::size_t c = 0; c < table.size(); ++c) {
      if (form_.Controls()[c] == container) holder = c;
    }
  }
  if (table[index].kind == model::ControlKind::kLabel) {
    const model::Colour text =
        static_cast<const model::Label&>(*form_.Controls()[index]).TextColour();
    if (text) SetTextColor(context, ColourRef(*text));
  }
  // With no colour found up the chain, the system's button-face brush is returned; it is the
  // system's and is never deleted.
  if (!background) {
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<std::intptr_t>(GetSysColorBrush(COLOR_BTNFACE));
  }
  SetBkColor(context, ColourRef(*background));
  // Each call replaces this row's brush, deleting the previous one first, so brushes_ holds at
  // most one per row; the destructor frees the rest.
  if (brushes_[index] != nullptr) DeleteObject(static_cast<HBRUSH>(brushes_[index]));
  brushes_[index] = CreateSolidBrush(ColourRef(*background));
  return reinterpret_cast<std::intptr_t>(brushes_[index]);
}

std::intptr_t MainWindow::OnMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  HWND window = static_cast<HWND>(window_);
  switch (message) {
    case kRefreshMessage:
      // Cleared before Refresh, so a model change during Refresh posts a new refresh instead of
      // being missed.
      refresh_posted_ = false;
      Refresh();
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id >= kFirstControlId && id < kFirstControlId + static_cast<int>(controls_.size()) &&
          lparam != 0) {
        Command(static_cast<std::size_t>(id - kFirstControlId), HIWORD(wparam));
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return Colours(reinterpret_cast<void*>(wparam), reinterpret_cast<void*>(lparam));
    case WM_SETFOCUS:
      // Back to the control that had it when the window lost the focus, or that the model chose.
      if (focus_control_ != nullptr) SetFocus(static_cast<HWND>(focus_control_));
      return 0;
    case WM_DROPFILES:
      Dropped(reinterpret_cast<void*>(wparam));
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // the job is stopped when the session does end
    case WM_ENDSESSION:
      // wparam is nonzero only when the session is really ending.
      if (wparam != FALSE) EndSession();
      return 0;
    case WM_CLOSE:
      // Without a handler the window closes at once; with one, only when the handler returns true,
      // and a handler that puts the close off returns false.
      if (!on_close_ || on_close_()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Clearing window_ here lets the destructor skip DestroyWindow.
      form_.SetObserver(nullptr);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return static_cast<std::intptr_t>(DefWindowProcW(window, message, wparam, lparam));
  }
}

}  // namespace tarnbeck::win32ui
