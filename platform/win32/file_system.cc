// The FileSystem of Windows, on the Win32 API with UTF-16 names.
#include "platform/file_system.h"

#include <windows.h>
// The interface's own names, which <windows.h> makes macros of.
#undef CreateDirectory
#undef ReplaceFile

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/copy_through_buffer.h"
#include "platform/long_path.h"
#include "platform/random_suffix.h"
#include "platform/win32/errors.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_file.h"

namespace tarnbeck::platform {

const char kPathSeparator = '\\';
const char kProgramFolderName[] = "Tarnbeck";

namespace win32 {
namespace {

// Closes a handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

std::optional<WIN32_FILE_ATTRIBUTE_DATA> AttributesOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() ||
      !GetFileAttributesExW(SystemName(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return data;
}

bool IsFolder(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder or a file opened for looking at it only: any other program may do anything with it
// meanwhile.
HANDLE OpenForLooking(const std::string& path, DWORD access = FILE_READ_ATTRIBUTES) {
  return CreateFileW(SystemName(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Status TooLarge(const std::string& path, std::int64_t max_bytes) {
  return Status::Error(ErrorKind::kTooLarge,
                       "read '" + path + "': more than " + std::to_string(max_bytes) + " bytes");
}

Status WriteAll(HANDLE file, std::string_view data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    if (!WriteFile(file, data.data() + done, want, &n, nullptr)) {
      return LastErrorStatus("write", path);
    }
    if (n == 0) return Status::Error(ErrorKind::kDiskFull, "write '" + path + "': no byte taken");
    done += n;
  }
  return Status::Ok();
}

// The file that `path` names through links; `path` itself when it is no link or the link leads
// nowhere.
std::string LinkTarget(const std::string& path) {
  const auto data = AttributesOf(path);
  if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  ScopedHandle file(OpenForLooking(path, 0));
  if (!file.valid()) return path;
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) return path;
    if (n < buffer.size()) return Utf8(WithoutLongPrefix(std::wstring(buffer.data(), n)));
    buffer.resize(n);
  }
}

// The value of an environment variable; empty when it is not set.
std::wstring Environment(const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);
  }
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return path;
}

// A stable number for the name of a kind of file system ("NTFS", "FAT32"): FNV-1a.
std::uint64_t KindNumber(std::wstring_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : name) {
    hash ^= static_cast<std::uint64_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

class Win32FileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> OpenSource(const std::string& path) const override {
    return OpenWin32File(path, OpenMode::kSource);
  }
  Result<std::unique_ptr<File>> OpenDestination(const std::string& path) const override {
    return OpenWin32File(path, OpenMode::kDestination);
  }
  Result<std::unique_ptr<File>> CreateDestination(const std::string& path) const override {
    return OpenWin32File(path, OpenMode::kNewDestination);
  }

  BlockCounts CopyBlock(File& source, File& destination,
                        std::span<std::byte> buffer) const override {
    return CopyThroughBuffer(source, destination, buffer);
  }

  std::int64_t SizeByName(const std::string& path) const override {
    const auto data = AttributesOf(path);
    if (!data || IsFolder(*data)) return 0;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) |
                                     data->nFileSizeLow);
  }

  bool FileExists(const std::string& path) const override {
    const auto data = AttributesOf(path);
    return data && !IsFolder(*data);
  }

  bool DirectoryExists(const std::string& path) const override {
    const auto data = AttributesOf(path);
    return data && IsFolder(*data);
  }

  Status CreateDirectory(const std::string& path) const override {
    if (!CreateDirectoryW(SystemName(path).c_str(), nullptr)) {
      return LastErrorStatus("create folder", path);
    }
    return Status::Ok();
  }

  Status SyncFolder(const std::string& folder) const override {
    // The names of a folder are in the file system's journal (NTFS) or in its table (FAT); where
    // the folder can be opened for writing, it is flushed like a file. A folder that cannot be
    // opened so is left to the system: the entry is made, just not flushed.
    ScopedHandle handle(
        OpenForLooking(folder.empty() ? std::string(".") : folder, GENERIC_READ | GENERIC_WRITE));
    if (handle.valid()) FlushFileBuffers(handle.get());
    return Status::Ok();
  }

  Status SyncFileSystemOf(File& file) const override {
    // Flushing a whole volume needs an administrator's rights; without them nothing is flushed,
    // and the caller syncs its files one by one.
    auto* win32 = dynamic_cast<Win32File*>(&file);
    if (win32 != nullptr) {
      std::vector<wchar_t> root(MAX_PATH);
      const std::wstring name = SystemName(win32->path());
      if (GetVolumePathNameW(name.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
        std::wstring volume = WithoutLongPrefix(root.data());
        if (volume.size() == 3 && volume[1] == L':') {  // "C:\": the volume is "\\.\C:"
          ScopedHandle handle(
              CreateFileW((L"\\\\.\\" + volume.substr(0, 2)).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
          if (handle.valid() && FlushFileBuffers(handle.get())) return Status::Ok();
        }
      }
    }
    return Status::Error(ErrorKind::kUnsupported, "flush the whole volume of a file");
  }

  Status RemoveFile(const std::string& path) const override {
    if (!DeleteFileW(SystemName(path).c_str())) return LastErrorStatus("remove", path);
    return Status::Ok();
  }

  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override {
    ULARGE_INTEGER available{};
    if (folder.empty() ||
        !GetDiskFreeSpaceExW(SystemName(folder).c_str(), &available, nullptr, nullptr)) {
      return std::nullopt;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min<std::uint64_t>(available.QuadPart, kMax));
  }

  Result<VolumeIdentity> VolumeOf(const std::string& path) const override {
    ScopedHandle handle(OpenForLooking(path));
    if (!handle.valid()) return LastErrorStatus("look at the file system of", path);
    wchar_t kind[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle.get(), nullptr, 0, nullptr, nullptr, nullptr, kind,
                                       MAX_PATH + 1)) {
      return LastErrorStatus("look at the file system of", path);
    }
    // Some file systems have no serial number to give (under Wine, a FUSE file system mounted in
    // a folder: a USB stick's exFAT, a share mounted with sshfs). Such a file system is a kind of
    // its own, so that the empty folder it leaves when it goes away, on the disk above it, is
    // never taken for it.
    DWORD serial = 0;
    if (!GetVolumeInformationByHandleW(handle.get(), nullptr, 0, &serial, nullptr, nullptr, nullptr,
                                       0)) {
      if (ErrorKindOf(GetLastError()) != ErrorKind::kUnsupported) {
        return LastErrorStatus("look at the file system of", path);
      }
      return VolumeIdentity{.type = KindNumber(std::wstring(kind) + L" without a serial number"),
                            .id = 0};
    }
    return VolumeIdentity{.type = KindNumber(kind), .id = serial};
  }

  Result<std::string> ReadWholeFile(const std::string& path,
                                    std::int64_t max_bytes) const override {
    // Shared for everything: a settings file is read whoever holds it.
    ScopedHandle file(CreateFileW(SystemName(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return LastErrorStatus("open", path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return LastErrorStatus("look at", path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::Error(ErrorKind::kIsFolder, "read '" + path + "': a folder");
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
      return Status::Error(ErrorKind::kUnsupported, "read '" + path + "': not a regular file");
    }
    const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(max_bytes, 0));
    if (size > limit) return TooLarge(path, max_bytes);

    // The file may grow or shrink while it is read: read up to its end, but never more than one
    // byte past the limit.
    std::string contents(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      if (done == contents.size()) {
        if (done > limit) return TooLarge(path, max_bytes);
        contents.resize(done + std::min<std::size_t>(done, limit + 1 - done));
      }
      DWORD n = 0;
      const DWORD want =
          static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
      if (!ReadFile(file.get(), contents.data() + done, want, &n, nullptr)) {
        return LastErrorStatus("read", path);
      }
      if (n == 0) break;
      done += n;
    }
    if (done > limit) return TooLarge(path, max_bytes);
    contents.resize(done);
    return contents;
  }

  Status ReplaceFile(const std::string& path, std::string_view contents) const override {
    if (path.empty()) return Win32Status(ERROR_FILE_NOT_FOUND, "replace", path);
    // Through a link, the file it names is replaced, and the link stays.
    const std::string target = LinkTarget(path);
    // A new name beside the file, so that the rename stays within one volume. It takes the
    // folder's inherited permissions, as any new file there would.
    std::string temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 1; handle == INVALID_HANDLE_VALUE; ++attempt) {
      temporary = target + '.' + RandomSuffix();
      handle = CreateFileW(SystemName(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE &&
          (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) {
        return LastErrorStatus("create", temporary);
      }
    }
    Status status = Status::Ok();
    {
      ScopedHandle file(handle);
      status = WriteAll(file.get(), contents, temporary);
      if (status.ok() && !FlushFileBuffers(file.get())) {
        status = LastErrorStatus("flush", temporary);
      }
    }
    if (status.ok() && !MoveFileExW(SystemName(temporary).c_str(), SystemName(target).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      status = LastErrorStatus("rename", temporary);
    }
    if (!status.ok()) DeleteFileW(SystemName(temporary).c_str());
    return status;
  }

  bool DirectoryWritable(const std::string& path) const override {
    // Windows decides by the folder's permissions, its attributes and the volume: a file made
    // there, and gone when closed, is the one answer that takes them all in.
    if (!DirectoryExists(path)) return false;
    const std::string probe = WithoutTrailingSeparators(path) + "\\.tarnbeck-" + RandomSuffix();
    ScopedHandle file(CreateFileW(SystemName(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.valid();
  }

  Status CreateDirectories(const std::string& path) const override {
    if (path.empty()) return Win32Status(ERROR_PATH_NOT_FOUND, "create folder", path);
    // The root ("c:", "\\server\share", or nothing before a leading separator) is never made;
    // every folder below it is, unless it exists already.
    const auto create = [this](const std::string& folder) {
      if (CreateDirectoryW(SystemName(folder).c_str(), nullptr)) return Status::Ok();
      const DWORD error = GetLastError();
      if (DirectoryExists(folder)) return Status::Ok();
      return Win32Status(error, "create folder", folder);
    };
    std::string rest = path;
    std::string folder = TakePathComponent(rest);
    // The first component of a relative path is a folder like the others.
    if (!folder.empty() && folder.back() != ':' && !folder.starts_with("\\\\")) {
      if (Status made = create(folder); !made.ok()) return made;
    }
    while (!rest.empty()) {
      const std::string component = TakePathComponent(rest);
      folder += kPathSeparator;
      folder += component;
      if (component.empty()) continue;
      if (Status made = create(folder); !made.ok()) return made;
    }
    return Status::Ok();
  }

  std::vector<std::string> ListFolder(const std::string& folder) const override {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileExW(SystemName(WithoutTrailingSeparators(folder) + "\\*").c_str(),
                                     FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
  }

  std::string UserConfigFolder() const override {
    // The roaming application data of the user (%APPDATA%), as the settings of Windows programs.
    const std::wstring folder = Environment(L"APPDATA");
    if (folder.empty()) return {};
    return WithoutTrailingSeparators(Utf8(folder));
  }

  std::string TempFolder() const override {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::string folder = n > 0 && n <= MAX_PATH + 1 ? Utf8(std::wstring_view(buffer, n)) : "C:\\";
    if (folder.back() != '\\') folder += '\\';
    return folder;
  }

  std::string ExecutablePath() const override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return Utf8(WithoutLongPrefix(std::wstring(buffer.data(), n)));
      buffer.resize(buffer.size() * 2);  // the name was cut: try a larger buffer
    }
  }

  std::string FullPathName(const std::string& path) const override {
    if (path.empty() || path.find('\0') != std::string::npos) return path;
    const std::wstring wide = Wide(path);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n =
          GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
      if (n == 0) return path;
      if (n < buffer.size()) {
        std::string full = Utf8(std::wstring_view(buffer.data(), n));
        const bool trailing = path.back() == '\\' || path.back() == '/';
        if (!trailing) full = WithoutTrailingSeparators(full);
        return full;
      }
      buffer.resize(n);
    }
  }

  std::optional<std::string> StoredName(const std::string& path) const override {
    const std::string name = WithoutTrailingSeparators(path);
    // A pattern would find other names; a root has no stored name.
    if (name.empty() || name.find_first_of("*?") != std::string::npos || name.back() == ':' ||
        name.back() == '\\') {
      return std::nullopt;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileExW(SystemName(name).c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return Utf8(entry.cFileName);
  }
};

}  // namespace
}  // namespace win32

const FileSystem& SystemFileSystem() {
  static const win32::Win32FileSystem file_system;
  return file_system;
}

}  // namespace tarnbeck::platform
