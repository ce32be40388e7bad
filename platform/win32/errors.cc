#include "platform/win32/errors.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tarnbeck::platform::win32 {
namespace {

// Not named by mingw-w64's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

ErrorKind ErrorKindOf(std::uint32_t error_code) {
  switch (error_code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:  // a name the system cannot hold (an empty one, a NUL in it)
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:  // a file where a folder of the path should be
      return ErrorKind::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
      return ErrorKind::kAccessDenied;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ErrorKind::kNameTooLong;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::kAlreadyExists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return ErrorKind::kDiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:  // another program maps the file into its memory
      return ErrorKind::kSharingViolation;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:  // a call that this file system (or device) does not have
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_PARAMETER:
      return ErrorKind::kUnsupported;
    case ERROR_NOT_READY:        // a drive whose medium was taken out
    case ERROR_DEV_NOT_EXIST:    // a share or a device that is no longer there
    case ERROR_NETNAME_DELETED:  // a share whose server dropped the connection
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NETPATH:  // a server that no longer answers
    case ERROR_BAD_NET_RESP:
    case ERROR_NETWORK_BUSY:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_VC_DISCONNECTED:
    case ERROR_DEVICE_NOT_CONNECTED:  // a stick that was pulled
    case ERROR_DEVICE_REMOVED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
      return ErrorKind::kDeviceGone;
    default:
      return ErrorKind::kIoError;
  }
}

Status Win32Status(std::uint32_t error_code, std::string_view action, const std::string& path) {
  std::string detail(action);
  detail += " '";
  detail += path;
  detail += "': ";
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error_code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  detail += message.empty() ? "error " + std::to_string(error_code) : Utf8(message);
  return Status::Error(ErrorKindOf(error_code), std::move(detail));
}

Status LastErrorStatus(std::string_view action, const std::string& path) {
  return Win32Status(GetLastError(), action, path);
}

}  // namespace tarnbeck::platform::win32
