/*
 * Shows the program's message boxes, file picker and folder picker through the Win32 API. UTF-8
 * texts become wide strings for the system, and the answers come back as UTF-8. FileDialogAnswer
 * turns the file picker's buffer into one CR-separated string. The folder picker runs the shell's
 * COM dialog inside a COM initialisation of its own.
 */
#include "ui/win32/dialog_service.h"

#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <shobjidl.h>

#include <vector>

#include "platform/win32/wide.h"

namespace tarnbeck::win32ui {
namespace {

// Room for the names of many files at once (the dialog fails, as if cancelled, when they do not
// fit): 1 Mi characters.
constexpr std::size_t kFileListCharacters = std::size_t{1} << 20;

}  // namespace

// The buffer holds either one full path ended by two NULs, or a folder followed by NUL-ended names
// and a closing empty string. L"C:\\d\0a\0b\0\0" gives "C:\\d\ra\rb", and L"C:\\f\0\0" gives
// "C:\\f".
std::string FileDialogAnswer(std::wstring_view buffer) {
  const std::size_t end_of_first = buffer.find(L'\0');
  const std::wstring_view first = buffer.substr(0, end_of_first);
  if (end_of_first == std::wstring_view::npos || end_of_first + 1 >= buffer.size() ||
      buffer[end_of_first + 1] == L'\0') {
    return platform::win32::Utf8(first);  // one file: its full path
  }
  // Several: the folder (the system ends it with a separator only at a root), then the names.
  std::string answer = platform::win32::Utf8(first);
  std::size_t at = end_of_first + 1;
  while (at < buffer.size() && buffer[at] != L'\0') {
    std::size_t end = buffer.find(L'\0', at);
    if (end == std::wstring_view::npos) end = buffer.size();
    answer.push_back('\r');
    answer += platform::win32::Utf8(buffer.substr(at, end - at));
    at = end + 1;
  }
  return answer;
}

bool Win32DialogService::ShowMessage(model::MessageKind kind, const std::string& title,
                                     const std::string& text) {
  std::string lines;
  // A CR becomes CR LF and every LF is dropped, so both "a\rb" and "a\r\nb" show as two lines.
  for (const char c : text) {
    if (c == '\r') {
      lines += "\r\n";
    } else if (c != '\n') {
      lines += c;
    }
  }
  const std::wstring wide_text = platform::win32::Wide(lines);
  const std::wstring wide_title = platform::win32::Wide(title);
  switch (kind) {
    case model::MessageKind::kOwnedOk:
      MessageBoxW(static_cast<HWND>(owner_), wide_text.c_str(), wide_title.c_str(),
                  MB_OK | MB_SETFOREGROUND);
      return false;
    case model::MessageKind::kPlainOk:
      MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_OK);
      return false;
    case model::MessageKind::kYesNo:
      // Only kYesNo can return true, and only when the user picks Yes.
      return MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_YESNO) == IDYES;
  }
  return false;
}

std::optional<std::string> Win32DialogService::RunFileDialog(const std::string& initial_folder) {
  // The buffer is zero-filled so the answer is followed by NULs for FileDialogAnswer to stop at;
  // nMaxFile counts characters, not bytes.
  std::vector<wchar_t> names(kFileListCharacters, L'\0');
  const std::wstring folder = platform::win32::Wide(initial_folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = static_cast<HWND>(owner_);
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = static_cast<DWORD>(names.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // OFN_NOCHANGEDIR: the program's current folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&dialog) == 0) return std::nullopt;  // cancelled, or the dialog failed
  return FileDialogAnswer(std::wstring_view(names.data(), names.size()));
}

std::optional<std::string> Win32DialogService::RunFolderDialog() {
  // The dialog is a COM object of the window's (single-threaded) apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<std::string> answer;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's existing options are kept, and the folder-picking ones are added to them.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(static_cast<HWND>(owner_))) && SUCCEEDED(dialog->GetResult(&item))) {
      wchar_t* path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        answer = platform::win32::Utf8(path);
        // GetDisplayName allocates the path with the COM task allocator, so it is freed here once
        // it has been copied.
        CoTaskMemFree(path);
      }
      item->Release();
    }
    dialog->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  // The answer stays empty when the dialog cannot be created, is cancelled or yields no
  // file-system path.
  return answer;
}

}  // namespace tarnbeck::win32ui
