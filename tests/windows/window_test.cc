// The native window under Wine (headless, Wine's null graphics driver), over the real program
// logic and real files: the window is driven with the messages a user's actions send, and the
// controls' texts and states are read back from the native controls. Waits are for the window's
// state, with a deadline, serving the window's messages meanwhile.

#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "platform/win32/wide.h"
#include "settings/texts.h"
#include "tests/support/paced_file_system.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "ui/app_context.h"
#include "ui/build.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"
#include "ui/widest_texts.h"
#include "ui/win32/window_binding.h"

namespace tarnbeck::win32ui {
namespace {

// The program as main.cc assembles it, with no sound, a settings file in a fresh folder, a
// Russian locale and the dialogs scripted in advance (an unscripted one is a cancel).
struct Program {
  // `dpi`: the dots per inch the window is laid out for; 0 for the display's.
  explicit Program(int dpi = 0) : window(form, dpi) {
    dialogs.fail_when_unscripted = false;
    window.SetCloseHandler([this] { return ui::CloseMainWindow(ui); });
    window.TakeDropsFor(ui);
    ui::BuildMainWindow(ui, {});
    window.Show();
    ServePending();  // the state the start-up left in the model
  }

  HWND Native(const char* name) const { return static_cast<HWND>(window.HandleOf(name)); }

  // Whether the control's text shows whole: laid out as a static control lays out its text (word
  // wrapped in its width, in its own font), it takes one line, no wider than the control.
  bool TextFits(const char* name) const {
    HWND control = Native(name);
    const std::wstring text = platform::win32::Wide(TextOf(name));
    HDC context = GetDC(control);
    const HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    RECT inside{};
    GetClientRect(control, &inside);
    RECT drawn = inside;
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &drawn,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(context, old);
    ReleaseDC(control, context);
    return !text.empty() && drawn.bottom - drawn.top == metrics.tmHeight &&
           drawn.right - drawn.left <= inside.right - inside.left;
  }

  std::string TextOf(const char* name) const {
    HWND control = Native(name);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return platform::win32::Utf8(text);
  }

  // Serves the window's messages until `done` holds; false when it did not within 60 s.
  bool ServeUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      ServePending();
    }
    return true;
  }

  // Serves the messages waiting in the window's queue, as the program's message loop does.
  void ServePending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window.ServeMessage(&message);
  }

  // A key pressed while the control `name` has the focus (the characters it types follow it).
  void Press(const std::string& name, WPARAM key) {
    PostMessageW(Native(name.c_str()), WM_KEYDOWN, key, 1);
    ServePending();
  }

  // The text of the tooltip of the control named `name`: that of its tool by its handle, and
  // that of its tool by its place (for when it is disabled), which must agree.
  std::string ToolTipOf(const char* name) const {
    const auto table = model::ControlTable();
    std::size_t row = 0;
    while (table[row].name != name) ++row;
    std::wstring tips[2];
    const UINT_PTR ids[2] = {reinterpret_cast<UINT_PTR>(Native(name)), UINT_PTR{row}};
    for (int i = 0; i < 2; ++i) {
      tips[i].assign(1024, L'\0');
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.hwnd = static_cast<HWND>(window.Handle());
      tool.uId = ids[i];
      tool.lpszText = tips[i].data();
      SendMessageW(static_cast<HWND>(window.ToolTips()), TTM_GETTEXTW, tips[i].size(),
                   reinterpret_cast<LPARAM>(&tool));
      tips[i].resize(wcslen(tips[i].c_str()));
    }
    EXPECT_EQ(tips[0], tips[1]) << name;
    return platform::win32::Utf8(tips[0]);
  }

  // Files dropped at `at` in the window's area, as the shell drops them.
  void Drop(const std::vector<std::string>& paths, POINT at) {
    std::wstring names;
    for (const std::string& path : paths) names += platform::win32::Wide(path) + L'\0';
    names += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->pt = at;
    files->fNC = FALSE;
    files->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(files + 1));
    GlobalUnlock(memory);
    PostMessageW(static_cast<HWND>(window.Handle()), WM_DROPFILES, reinterpret_cast<WPARAM>(memory),
                 0);
    ServePending();
  }

  // The middle of the control named `name`, in the window's area.
  POINT MiddleOf(const char* name) const {
    RECT r{};
    GetWindowRect(Native(name), &r);
    MapWindowPoints(nullptr, static_cast<HWND>(window.Handle()), reinterpret_cast<POINT*>(&r), 2);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Characters typed into the control `name`.
  void Type(const char* name, const std::wstring& characters) {
    for (const wchar_t c : characters) PostMessageW(Native(name), WM_CHAR, c, 1);
    ServePending();
  }

  // The name of the control that has the focus; empty when none of the form's has it.
  std::string Focused() const {
    for (const model::ControlSpec& spec : model::ControlTable()) {
      if (window.HandleOf(spec.name) == GetFocus()) return std::string(spec.name);
    }
    return {};
  }

  // Sets an edit box's text as a paste does (the box reports the change to the window).
  void Paste(const char* name, const std::string& text) {
    SendMessageW(Native(name), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(platform::win32::Wide(text).c_str()));
  }

  testing::TempDir dir;
  testing::PacedFileSystem fs;
  testing::ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  settings::Texts texts;
  platform::SilentSoundPlayer sound;
  MainWindow window;
  ui::AppContext app{.form = form,
                     .texts = texts,
                     .fs = fs,
                     .clock = platform::SystemClock(),
                     .sound = sound,
                     .settings_path = dir.Path("tarnbeck.ini"),
                     .language_folders = {TARNBECK_LANG_DIR},
                     .locale_language = "ru"};
  ui::JobPresenter job{app};
  std::vector<std::string> urls_opened;
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = dir.path(),
                   .open_url = [this](const std::string& url) { urls_opened.push_back(url); }};
};

struct Captions {
  const char* language;
  const char* start;
  const char* source;
  const char* exit_on_end;
  const char* sound;
};

// The captions of a first start (Russian locale), then those after the user picks English; each
// fits in its control.
TEST(NativeWindow, ShowsTheCaptionsOfBothLanguages) {
  Program p;
  const Captions cases[] = {
      {"Русский", "Пуск", "Откуда:", "Выход по окончанию", " Звуковое оповещение "},
      {"English", "Start", "From:", "Exit when done", " Notification sound "},
  };
  for (const Captions& c : cases) {
    SCOPED_TRACE(c.language);
    HWND languages = p.Native("Cmb_Language");
    const auto index =
        SendMessageW(languages, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(platform::win32::Wide(c.language).c_str()));
    ASSERT_NE(index, CB_ERR);
    // As a user's pick: the list's selection changes and it tells its parent.
    SendMessageW(languages, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(static_cast<HWND>(p.window.Handle()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(languages), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(languages));
    ASSERT_TRUE(p.ServeUntil([&] { return p.TextOf("BtStrt") == c.start; })) << p.TextOf("BtStrt");
    EXPECT_EQ(p.TextOf("F_Source"), c.source);
    EXPECT_EQ(p.TextOf("CB_ExitOnEnd"), c.exit_on_end);
    EXPECT_EQ(p.TextOf("GB_Sound"), c.sound);
    EXPECT_EQ(p.app.CurrentLanguage, c.language);
    // The captions of the three frames fit whole: the window makes room for them.
    for (const char* caption : {"F_El_Time", "F_Es_Time", "F_CurrentSpeed", "F_AverSpeed",
                                "F_IsCopied", "F_TotalSize", "F_Source", "F_Destination"}) {
      EXPECT_TRUE(p.TextFits(caption)) << caption << ": " << p.TextOf(caption);
    }
  }
}

// Changes made on another thread reach the native controls through the window's message queue;
// the changing thread does not wait for the window.
TEST(NativeWindow, ShowsChangesMadeOnAnotherThread) {
  Program p;
  const bool verify = p.form.CB_VerifyFiles.Ticked();
  std::thread worker([&p, verify] {
    p.form.V_IsCopied.SetText("12,5 MB");
    p.form.CB_VerifyFiles.SetTicked(!verify);
    p.form.PB_File.SetMaximum(std::int64_t{1} << 40);  // beyond the native bar's 32-bit range
    p.form.PB_File.SetPosition(std::int64_t{1} << 38);
    p.form.BtSource.SetEnabled(false);
    p.form.window.SetCaption("42% Tarnbeck");
  });
  worker.join();
  HWND bar = p.Native("PB_File");
  ASSERT_TRUE(p.ServeUntil([&] {
    char caption[64] = {};
    GetWindowTextA(static_cast<HWND>(p.window.Handle()), caption, sizeof(caption));
    return std::string(caption) == "42% Tarnbeck";
  }));
  EXPECT_EQ(p.TextOf("V_IsCopied"), "12,5 MB");
  EXPECT_EQ(SendMessageW(p.Native("CB_VerifyFiles"), BM_GETCHECK, 0, 0),
            verify ? BST_UNCHECKED : BST_CHECKED);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), SendMessageW(bar, PBM_GETRANGE, FALSE, 0) / 4);
  EXPECT_FALSE(IsWindowEnabled(p.Native("BtSource")));
  EXPECT_TRUE(IsWindowEnabled(p.Native("BtDestination")));
}

// A copy made through the window alone: the job typed into the boxes, Start clicked; the status
// strip then says the copy is complete and the destination is the source's bytes.
TEST(NativeWindow, CopiesAFileStartedWithItsButton) {
  Program p;
  const std::string source = p.dir.Path("a.bin");
  testing::WriteRandomFile(source, 3'000'001);
  const std::string folder = p.dir.Path("to");
  ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(folder).c_str(), nullptr));
  p.Paste("Ed_Source", source);
  p.Paste("Ed_Destination", folder);
  EXPECT_EQ(p.form.Ed_Source.Text(), source);
  ASSERT_TRUE(p.ServeUntil([&] { return IsWindowEnabled(p.Native("BtStrt")) != FALSE; }));
  // A click on the check box reaches the model.
  const bool exit_on_end = p.form.CB_ExitOnEnd.Ticked();
  SendMessageW(p.Native("CB_ExitOnEnd"), BM_CLICK, 0, 0);
  EXPECT_NE(p.form.CB_ExitOnEnd.Ticked(), exit_on_end);
  if (p.form.CB_ExitOnEnd.Ticked()) SendMessageW(p.Native("CB_ExitOnEnd"), BM_CLICK, 0, 0);
  ASSERT_FALSE(p.form.CB_ExitOnEnd.Ticked());  // the window stays open after the copy

  SendMessageW(p.Native("BtStrt"), BM_CLICK, 0, 0);
  const std::string complete = p.texts.Get(settings::LanguageText::F_SuccessSession);
  ASSERT_TRUE(p.ServeUntil([&] { return p.TextOf("Pn_File") == complete; })) << p.TextOf("Pn_File");
  EXPECT_TRUE(testing::SameContents(source, folder + "\\a.bin"));
  EXPECT_TRUE(p.dialogs.Messages().empty());
}

// The focus starts where the model puts it; Tab goes through the controls in reading order and
// round, Shift+Tab goes back.
TEST(NativeWindow, TabGoesInReadingOrder) {
  Program p;
  EXPECT_EQ(p.Focused(), p.form.window.Focus());
  p.form.window.SetFocus("Ed_Destination");
  ASSERT_TRUE(p.ServeUntil([&] { return p.Focused() == "Ed_Destination"; })) << p.Focused();
  // Every control enabled, so that each takes the focus.
  p.form.BtStrt.SetEnabled(true);
  p.form.BtPlay.SetEnabled(true);
  ASSERT_TRUE(p.ServeUntil([&] { return IsWindowEnabled(p.Native("BtPlay")) != FALSE; }));
  const char* const order[] = {"Ed_Source",
                               "BtSource",
                               "Ed_Destination",
                               "BtDestination",
                               "CB_SaveSession",
                               "CB_VerifyFiles",
                               "CB_DelSuccessSession",
                               "CB_ExitOnEnd",
                               "Ed_Sound",
                               "BtSound",
                               "BtPlay",
                               "Cmb_Language",
                               "BtStrt",
                               "BtExit",
                               "Ed_Source"};
  SetFocus(p.Native(order[0]));
  for (std::size_t i = 1; i < std::size(order); ++i) {
    p.Press(p.Focused(), VK_TAB);
    EXPECT_EQ(p.Focused(), order[i]) << "after " << order[i - 1];
  }
  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  keys[VK_SHIFT] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));
  p.Press(p.Focused(), VK_TAB);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(p.Focused(), "BtExit");
}

struct ArrowCase {
  const char* from;
  WPARAM key;
  const char* to;
};

// An arrow key that the control does not use itself moves the focus to the neighbour that way.
TEST(NativeWindow, ArrowKeysMoveTheFocusToANeighbour) {
  Program p;
  const ArrowCase cases[] = {
      {"Ed_Source", VK_DOWN, "Ed_Destination"},
      {"Ed_Destination", VK_UP, "Ed_Source"},
      {"BtSource", VK_DOWN, "BtDestination"},
      {"BtDestination", VK_LEFT, "Ed_Destination"},
      {"CB_SaveSession", VK_RIGHT, "CB_VerifyFiles"},
      {"CB_SaveSession", VK_DOWN, "CB_DelSuccessSession"},
      {"BtSound", VK_RIGHT, "Cmb_Language"},
      {"Cmb_Language", VK_LEFT, "BtSound"},
      {"Ed_Source", VK_UP, "Ed_Source"},
      {"BtExit", VK_LEFT, "Cmb_Language"},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    SetFocus(p.Native(c.from));
    ASSERT_EQ(p.Focused(), c.from);
    p.Press(c.from, c.key);
    EXPECT_EQ(p.Focused(), c.to);
  }
}

// Characters typed into the source box are typing (its typing rule makes the text the source
// list); a paste and a deleted character are plain changes. Enter in the destination box starts
// the copy.
TEST(NativeWindow, TypingPastingAndEnterInTheBoxes) {
  Program p;
  const std::string source = p.dir.Path("a.bin");
  testing::WriteRandomFile(source, 200'001);
  const std::string folder = p.dir.Path("to");
  ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(folder).c_str(), nullptr));
  p.form.CB_ExitOnEnd.SetTicked(false);  // the window stays open after the copy

  const std::string list_before = p.app.sources.Get().text;
  p.Paste("Ed_Source", source + "y");
  EXPECT_EQ(p.form.Ed_Source.Text(), source + "y");
  EXPECT_EQ(p.app.sources.Get().text, list_before);  // a paste is no typing
  p.Paste("Ed_Source", "");
  SetFocus(p.Native("Ed_Source"));
  p.Type("Ed_Source", platform::win32::Wide(source + "x"));
  EXPECT_EQ(p.form.Ed_Source.Text(), source + "x");
  EXPECT_EQ(p.app.sources.Get().text, source + "x");  // typed: the typing rule ran
  EXPECT_FALSE(p.form.BtStrt.Enabled());
  p.Press("Ed_Source", VK_BACK);  // a deleted character is no typing
  EXPECT_EQ(p.form.Ed_Source.Text(), source);
  EXPECT_EQ(p.app.sources.Get().text, source + "x");
  ASSERT_TRUE(p.ServeUntil([&] { return IsWindowEnabled(p.Native("BtStrt")) != FALSE; }));

  p.Paste("Ed_Destination", folder);
  SetFocus(p.Native("Ed_Destination"));
  p.Press("Ed_Destination", VK_RETURN);
  const std::string complete = p.texts.Get(settings::LanguageText::F_SuccessSession);
  ASSERT_TRUE(p.ServeUntil([&] { return p.TextOf("Pn_File") == complete; })) << p.TextOf("Pn_File");
  EXPECT_TRUE(testing::SameContents(source, folder + "\\a.bin"));
}

// A control's hint is its tooltip, a disabled one's too, and follows the model.
TEST(NativeWindow, HintsAreTooltips) {
  Program p;
  // Nothing to copy yet: Start is disabled, and its hint says why.
  ASSERT_FALSE(p.form.BtStrt.Enabled());
  ASSERT_FALSE(p.form.BtStrt.Hint().empty());
  EXPECT_EQ(p.ToolTipOf("BtStrt"), p.form.BtStrt.Hint());
  const std::string source = p.dir.Path("a.bin");
  testing::WriteRandomFile(source, 10);
  p.Paste("Ed_Source", source);
  ASSERT_TRUE(p.ServeUntil([&] { return IsWindowEnabled(p.Native("BtStrt")) != FALSE; }));
  EXPECT_EQ(p.ToolTipOf("BtStrt"), "");
  p.form.BtExit.SetHint("Ends the program");
  ASSERT_TRUE(p.ServeUntil([&] { return p.ToolTipOf("BtExit") == "Ends the program"; }));
}

// The mail link: a click opens a message to the address it shows; the mouse over it turns it red,
// leaving it, magenta again; its cursor is the hand.
TEST(NativeWindow, TheMailLinkOpensAMessage) {
  Program p;
  HWND link = p.Native("F_Mail");
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(p.urls_opened.size(), 1u);
  EXPECT_EQ(p.urls_opened[0], "mailto:" + p.TextOf("F_Mail"));
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(p.form.F_Mail.TextColour(), model::kRed);
  SendMessageW(link, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(p.form.F_Mail.TextColour(), model::kMagenta);
  SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

struct DropCase {
  const char* on;                  // the control under the drop; nullptr: the window's own area
  std::vector<std::string> names;  // in the test's folder
  const char* box;                 // the box the drop fills; nullptr: refused
  int sources;                     // the number of sources then; 0: the list as it was
};

// Files dropped onto the window become the source, a folder dropped onto the destination box the
// destination; what does not fit where it falls is refused and changes nothing.
TEST(NativeWindow, TakesFilesDroppedOntoIt) {
  const DropCase cases[] = {
      {"Ed_Source", {"a.bin"}, "Ed_Source", 1},
      {nullptr, {"a.bin", "b.bin"}, "Ed_Source", 2},
      {"Ed_Destination", {"to"}, "Ed_Destination", 0},
      {"Ed_Destination", {"a.bin"}, nullptr, 0},
      {"Ed_Source", {"to"}, nullptr, 0},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(std::string(c.on != nullptr ? c.on : "window") + " <- " + c.names[0]);
    Program p;
    testing::WriteRandomFile(p.dir.Path("a.bin"), 10);
    testing::WriteRandomFile(p.dir.Path("b.bin"), 10);
    ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(p.dir.Path("to")).c_str(), nullptr));
    std::vector<std::string> paths;
    for (const std::string& name : c.names) paths.push_back(p.dir.Path(name));
    const std::uint64_t version = p.app.sources.Get().version;
    p.Drop(paths, c.on != nullptr ? p.MiddleOf(c.on) : POINT{2, 2});
    if (c.sources == 0) {
      EXPECT_EQ(p.app.sources.Get().version, version);
    } else {
      EXPECT_EQ(p.app.sources.Get().count, c.sources);
    }
    if (c.box == nullptr) {
      EXPECT_EQ(p.form.Ed_Source.Text(), "");
      EXPECT_EQ(p.form.Ed_Destination.Text(), "");
      continue;
    }
    ASSERT_TRUE(p.ServeUntil([&] { return !p.TextOf(c.box).empty(); }));
    if (paths.size() == 1) {
      EXPECT_EQ(p.TextOf(c.box), paths[0]);
    }
    for (const std::string& name : c.names) {
      if (c.sources == 0) break;
      EXPECT_NE(p.app.sources.Get().text.find(name), std::string::npos) << name;
    }
  }
}

// The end of the session during a copy: the job is stopped, the destination keeps what was copied
// (a prefix of its source), the settings are saved, and the window is gone when Windows is told
// the program is done.
TEST(NativeWindow, TheSessionsEndStopsTheJobAndSavesTheSettings) {
  Program p;
  const std::string source = p.dir.Path("big.bin");
  testing::WriteRandomFile(source, 32 * 1024 * 1024);
  const std::string folder = p.dir.Path("to");
  ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(folder).c_str(), nullptr));
  p.Paste("Ed_Source", source);
  p.Paste("Ed_Destination", folder);
  p.fs.block_pause_us = 100'000;  // a slow device: the copy is still running at the end
  ASSERT_TRUE(p.ServeUntil([&] { return IsWindowEnabled(p.Native("BtStrt")) != FALSE; }));
  SendMessageW(p.Native("BtStrt"), BM_CLICK, 0, 0);
  ASSERT_TRUE(p.ServeUntil([&] { return p.form.PB_File.Position() > 0; }));
  // Whatever was saved before goes: the end must save them.
  DeleteFileW(platform::win32::Wide(p.dir.Path("tarnbeck.ini")).c_str());
  ASSERT_FALSE(platform::SystemFileSystem().FileExists(p.dir.Path("tarnbeck.ini")));

  HWND window = static_cast<HWND>(p.window.Handle());
  EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
  SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(p.job.JobActive());
  EXPECT_TRUE(platform::SystemFileSystem().FileExists(p.dir.Path("tarnbeck.ini")));
  const std::string copied = folder + "\\big.bin";
  EXPECT_LT(testing::FileSize(copied), testing::FileSize(source));
  EXPECT_TRUE(testing::IsPrefixOf(copied, source));
}

// The font's height of the control named `name`, in pixels.
LONG FontHeight(const Program& p, const char* name) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(p.Native(name), WM_GETFONT, 0, 0)),
             sizeof(font), &font);
  return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

// At 144 dots per inch every control is half as tall again as at 96, and so is the font; every
// caption and the widest value of each label fit whole at both, the mail address among them.
TEST(NativeWindow, ScalesForTheDisplaysDpi) {
  Program at96(96);
  Program at144(144);
  EXPECT_EQ(FontHeight(at144, "BtStrt"), MulDiv(FontHeight(at96, "BtStrt"), 3, 2));
  for (const model::ControlSpec& spec : model::ControlTable()) {
    if (spec.kind == model::ControlKind::kDropDownList) continue;  // its height is the system's
    RECT small{};
    RECT large{};
    GetWindowRect(at96.Native(std::string(spec.name).c_str()), &small);
    GetWindowRect(at144.Native(std::string(spec.name).c_str()), &large);
    EXPECT_NEAR(large.bottom - large.top, (small.bottom - small.top) * 3 / 2.0, 1.0) << spec.name;
  }
  for (Program* p : {&at96, &at144}) {
    SCOPED_TRACE(FontHeight(*p, "BtStrt"));
    RECT before{};
    GetClientRect(static_cast<HWND>(p->window.Handle()), &before);
    for (const model::ControlSpec& spec : model::ControlTable()) {
      for (const std::string_view value : ui::WidestTexts(spec.name)) {
        p->form.Find(spec.name)->SetText(std::string(value));
      }
    }
    ASSERT_TRUE(p->ServeUntil([&] { return p->TextOf("V_TotalSize") == "99999,9 Mb"; }));
    // Laid out for them from the start: the window keeps its size.
    RECT after{};
    GetClientRect(static_cast<HWND>(p->window.Handle()), &after);
    EXPECT_EQ(after.right, before.right);
    for (const char* name : {"F_El_Time", "V_El_Time", "F_CurrentSpeed", "V_CurrentSpeed",
                             "F_TotalSize", "V_TotalSize", "F_Source", "F_Mail"}) {
      EXPECT_TRUE(p->TextFits(name)) << name << ": " << p->TextOf(name);
    }
  }
}

}  // namespace
}  // namespace tarnbeck::win32ui
