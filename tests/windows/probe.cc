// A Windows process for the end-to-end scripts: looks at files and at the program's window from
// outside, as another program would. Prints what it saw; exits 0 when the look passed, 1 when
// not, 2 on wrong use.
// PROGRAM is the path of the program file whose windows are meant (as Windows names it): the tests
// run side by side, and other programs have windows of the same classes.
//   probe.exe read FILE          opens FILE to read it, as a player does (sharing read and write),
//                                and reads its first bytes
//   probe.exe write FILE         opens FILE to write it (sharing everything): must be refused with
//                                a sharing violation while a copy holds it
//   probe.exe message PROGRAM [close]
//                                waits for a message box, prints its caption and texts (UTF-8),
//                                presses its OK button and, with "close", closes the window that
//                                owns the box
//   probe.exe window PROGRAM TEXT
//                                waits for the main window to show TEXT in a control, has it
//                                painted and prints where it and its progress bars lie
//   probe.exe icon PROGRAM       waits for the main window, checks that the program file's icon
//                                holds the sizes Windows shows (16, 32, 48, 256), then closes the
//                                window (under Wine another process reads no icon from a window:
//                                WM_GETICON answers null; tests/windows/icon_test.cc reads them)

#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"TarnbeckMainWindow";

std::wstring Text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

int Read(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("read refused: error %lu\n", GetLastError());
    return 1;
  }
  char bytes[4096];
  DWORD got = 0;
  const BOOL read = ReadFile(file, bytes, sizeof(bytes), &got, nullptr);
  CloseHandle(file);
  std::printf("read %lu bytes\n", got);
  return read && got > 0 ? 0 : 1;
}

int Write(const wchar_t* path) {
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    std::printf("write refused: error %lu\n", error);
    return error == ERROR_SHARING_VIOLATION ? 0 : 1;
  }
  CloseHandle(file);
  std::printf("write allowed\n");
  return 1;
}

// The sizes (in pixels, 256 for 0) of the images of icon group 1 in the executable `path`.
std::set<int> IconSizes(const wchar_t* path) {
  std::set<int> sizes;
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return sizes;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // group icon
  if (resource != nullptr) {
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    const int count = group[4] | (group[5] << 8);
    for (int i = 0; i < count; ++i) {
      const BYTE width = group[6 + 14 * i];  // each directory entry: 14 bytes
      sizes.insert(width == 0 ? 256 : width);
    }
  }
  FreeLibrary(module);
  return sizes;
}

// The program file of the process that made `window`, as Windows names it.
std::wstring ProgramOf(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (process == nullptr || !QueryFullProcessImageNameW(process, 0, path, &length)) length = 0;
  if (process != nullptr) CloseHandle(process);
  return std::wstring(path, length);
}

// Waits up to 60 s for a visible top-level window of the class `class_name`, made by the program
// `program`, for which `ready` holds: other tests' programs have windows of the same classes.
// Null when none came.
HWND WaitForWindow(const wchar_t* class_name, const std::wstring& program,
                   const std::function<bool(HWND)>& ready) {
  struct Search {
    const wchar_t* class_name;
    const std::wstring& program;
    const std::function<bool(HWND)>& ready;
    HWND found = nullptr;
  } search{class_name, program, ready};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto& look = *reinterpret_cast<Search*>(context);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (!IsWindowVisible(window) || std::wstring(name) != look.class_name ||
              _wcsicmp(ProgramOf(window).c_str(), look.program.c_str()) != 0 ||
              !look.ready(window)) {
            return TRUE;
          }
          look.found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || std::chrono::steady_clock::now() > deadline) {
      return search.found;
    }
    // Polled: the window belongs to another process, which tells nobody when it has made it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int Icon(const std::wstring& program) {
  HWND window = WaitForWindow(kWindowClass, program, [](HWND) { return true; });
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  wchar_t path[MAX_PATH] = {};
  lstrcpynW(path, program.c_str(), MAX_PATH);
  const std::set<int> sizes = IconSizes(path);
  PostMessageW(window, WM_CLOSE, 0, 0);

  std::printf("icon sizes in the program's file:");
  for (const int size : sizes) std::printf(" %d", size);
  std::printf("\n");
  const bool every_size =
      sizes.count(16) + sizes.count(32) + sizes.count(48) + sizes.count(256) == 4;
  return every_size ? 0 : 1;
}

// The text of a control of another process, asked of the control itself.
std::wstring ControlText(HWND control) {
  wchar_t text[1024] = {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                           5000, &length)) {
    return L"";
  }
  return std::wstring(text, length);
}

// Waits for the program's window to show `text` in one of its controls, has it painted, then
// prints where its inside lies on the screen ("client X Y WIDTH HEIGHT") and each visible progress
// bar, placed in it ("bar X Y WIDTH HEIGHT POSITION MAXIMUM").
int Window(const std::wstring& program, const std::wstring& text) {
  HWND window = WaitForWindow(kWindowClass, program, [&text](HWND candidate) {
    for (HWND child = GetWindow(candidate, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (ControlText(child) == text) return true;
    }
    return false;
  });
  if (window == nullptr) {
    std::printf("no window showing the text\n");
    return 1;
  }
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  RECT inside{};
  GetClientRect(window, &inside);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, inside.right, inside.bottom);
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[32] = {};
    GetClassNameW(child, class_name, 32);
    if (std::wstring(class_name) != L"msctls_progress32" || !IsWindowVisible(child)) continue;
    RECT bar{};
    GetWindowRect(child, &bar);
    const LRESULT position = SendMessageW(child, PBM_GETPOS, 0, 0);
    const LRESULT maximum = SendMessageW(child, PBM_GETRANGE, FALSE, 0);
    std::printf("bar %ld %ld %ld %ld %lld %lld\n", bar.left - origin.x, bar.top - origin.y,
                bar.right - bar.left, bar.bottom - bar.top, static_cast<long long>(position),
                static_cast<long long>(maximum));
  }
  return 0;
}

// Waits for a message box (a visible dialog), prints its caption and texts, and presses its OK
// button; then closes the window that owns the box when `close_owner`.
int Message(const std::wstring& program, bool close_owner) {
  HWND box = WaitForWindow(L"#32770", program, [](HWND) { return true; });
  if (box == nullptr) {
    std::printf("no message box\n");
    return 1;
  }
  std::wstring text = Text(box);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    text += L"\n" + Text(child);
  }
  std::fputs(Utf8(text).c_str(), stdout);
  std::printf("\n");
  HWND owner = GetWindow(box, GW_OWNER);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  if (!close_owner) return 0;
  if (owner == nullptr) {
    std::printf("the box has no owner to close\n");
    return 1;
  }
  PostMessageW(owner, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring what = argc >= 2 ? argv[1] : L"";
  if (what == L"read" && argc == 3) return Read(argv[2]);
  if (what == L"write" && argc == 3) return Write(argv[2]);
  if (what == L"icon" && argc == 3) return Icon(argv[2]);
  if (what == L"window" && argc == 4) return Window(argv[2], argv[3]);
  if (what == L"message" && (argc == 3 || (argc == 4 && argv[3] == std::wstring(L"close")))) {
    return Message(argv[2], argc == 4);
  }
  std::printf(
      "usage: probe.exe read FILE | write FILE | message PROGRAM [close] | window PROGRAM TEXT | "
      "icon PROGRAM\n");
  return 2;
}
