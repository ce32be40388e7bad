// The window's file and folder dialogs under Wine (headless, its null graphics driver), answered
// as a user answers them: another thread finds the real dialog, types names into its name box and
// presses OK, or presses Cancel; the answer is checked against real files.

#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/wide.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "ui/win32/dialog_service.h"

namespace tarnbeck::win32ui {
namespace {

// A visible dialog of this process, or null.
HWND OpenDialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t class_name[16] = {};
        GetClassNameW(window, class_name, 16);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
            std::wstring(class_name) != L"#32770") {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The dialog's box for typed names: its first visible edit control.
HWND NameBox(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM result) -> BOOL {
        wchar_t class_name[16] = {};
        GetClassNameW(child, class_name, 16);
        if (!IsWindowVisible(child) || _wcsicmp(class_name, L"Edit") != 0) return TRUE;
        *reinterpret_cast<HWND*>(result) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// On a thread of its own, answers the next dialog this process opens as a user does: types
// `typed` into its name box and presses OK, or presses Cancel when there is nothing to type. The
// dialog must appear within 30 s and close on the answer within 30 s more; what the answerer saw
// is read after it is joined.
class Answerer {
 public:
  explicit Answerer(std::optional<std::string> typed)
      : thread_([this, typed = std::move(typed)] { Answer(typed); }) {}

  // Waits for the answer to have been given.
  void Join() { thread_.join(); }

  bool answered = false;
  bool closed = false;        // whether the dialog closed on the answer
  HWND owner = nullptr;       // the dialog's owner
  bool owner_enabled = true;  // whether its owner took input while the dialog was open

 private:
  void Answer(const std::optional<std::string>& typed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    HWND dialog = nullptr;
    HWND box = nullptr;
    // Polled: the dialog is made by the other thread's call and tells nobody.
    while ((dialog = OpenDialog()) == nullptr || (box = NameBox(dialog)) == nullptr) {
      if (std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    owner = GetWindow(dialog, GW_OWNER);
    owner_enabled = owner != nullptr && IsWindowEnabled(owner);
    int button = IDCANCEL;
    if (typed) {
      SendMessageW(box, WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(platform::win32::Wide(*typed).c_str()));
      button = IDOK;
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    answered = true;
    // A dialog that did not take the answer (it shows a complaint over itself, say) would keep the
    // test's thread waiting: after 30 s every dialog of the process is cancelled, so that the
    // test fails instead of hanging.
    const auto closing = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsWindow(dialog) && std::chrono::steady_clock::now() < closing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    closed = !IsWindow(dialog);
    for (HWND open = OpenDialog(); open != nullptr; open = OpenDialog()) {
      SendMessageW(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }

  std::thread thread_;
};

// The owner of the dialogs: a top-level window of the test's thread, as the main window is.
struct Owner {
  Owner()
      : window(CreateWindowExW(0, L"STATIC", L"Tarnbeck", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    service.SetOwner(window);
  }
  ~Owner() { DestroyWindow(window); }
  HWND window;
  Win32DialogService service;
};

struct FileCase {
  const char* what;
  std::optional<std::string> typed;  // nullopt: Cancel
  std::vector<std::string> chosen;   // the names the answer lists (one: a full path)
};

TEST(Win32Dialogs, FileDialogAnswersWithTheChosenFiles) {
  testing::TempDir dir;
  const std::string first = "Отчёт за май.bin";
  const std::string second = "Новая папка 2.txt";
  testing::WriteFile(dir.Path(first), "first");
  testing::WriteFile(dir.Path(second), "second");
  testing::WriteFile(dir.Path("other.bin"), "not chosen");
  const FileCase cases[] = {
      {"one file", first, {first}},
      {"two files", "\"" + first + "\" \"" + second + "\"", {first, second}},
      {"cancelled", std::nullopt, {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Owner owner;
    Answerer answerer(c.typed);
    const std::optional<std::string> answer = owner.service.RunFileDialog(dir.path());
    answerer.Join();
    ASSERT_TRUE(answerer.answered) << "no dialog with a name box appeared";
    EXPECT_TRUE(answerer.closed) << "the dialog did not take the answer";
    EXPECT_EQ(answerer.owner, owner.window);
    EXPECT_FALSE(answerer.owner_enabled) << "the owner took input while the dialog was open";
    if (c.chosen.empty()) {
      EXPECT_EQ(answer, std::nullopt);
    } else if (c.chosen.size() == 1) {
      EXPECT_EQ(answer, dir.Path(c.chosen[0]));
    } else {
      std::string expected = dir.path();
      for (const std::string& name : c.chosen) expected += "\r" + name;
      EXPECT_EQ(answer, expected);
    }
  }
}

TEST(Win32Dialogs, FolderDialogAnswersWithTheChosenFolder) {
  testing::TempDir dir;
  const std::string folder = dir.Path("Папка с копиями");
  ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(folder).c_str(), nullptr));
  const struct {
    const char* what;
    std::optional<std::string> typed;
    std::optional<std::string> expected;
  } cases[] = {
      {"a folder typed", folder, folder},
      {"cancelled", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Owner owner;
    Answerer answerer(c.typed);
    const std::optional<std::string> answer = owner.service.RunFolderDialog();
    answerer.Join();
    ASSERT_TRUE(answerer.answered) << "no dialog with a name box appeared";
    EXPECT_TRUE(answerer.closed) << "the dialog did not take the answer";
    EXPECT_EQ(answerer.owner, owner.window);
    EXPECT_EQ(answer, c.expected);
  }
}

// The answer's form from the dialog's buffer: a root folder keeps its separator.
TEST(Win32Dialogs, FileDialogAnswerKeepsTheRootsSeparator) {
  const std::wstring several(L"C:\\\0a b.bin\0c.bin\0\0", 19);
  EXPECT_EQ(FileDialogAnswer(several), "C:\\\ra b.bin\rc.bin");
  const std::wstring one(L"C:\\x\\a b.bin\0\0", 14);
  EXPECT_EQ(FileDialogAnswer(one), "C:\\x\\a b.bin");
}

}  // namespace
}  // namespace tarnbeck::win32ui
