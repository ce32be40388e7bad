// Errors of the operating system as values.
//
// Every platform call that can fail returns a Status or a Result<T>. The kind is mapped once per
// operating system (posix/errors.cc); the engine branches on the kind, and the window turns the
// outcome into the language's message text. The detail text is for logs and tests, never shown
// as a message of its own.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tarnbeck::platform {

enum class ErrorKind {
  kNotFound,          // no such file or folder
  kIsFolder,          // a folder where a file was asked for
  kSharingViolation,  // another program holds the file (a lock that excludes us)
  kAccessDenied,      // permissions, read-only file system
  kNameTooLong,       // the name, or one of its parts, is longer than the system takes
  kAlreadyExists,     // a new file was asked for and the name is taken
  kDiskFull,          // no space left on the device (or quota)
  kUnsupported,       // the operation does not apply to these files or this file system
  kTooLarge,          // the file is larger than the caller accepts
  // The file's device or connection is gone (a share whose server no longer answers, a stick
  // pulled, a file system server that ended): the file may come back once its file system does.
  kDeviceGone,
  kIoError,  // anything else the device reported
};

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(ErrorKind kind, std::string detail) {
    return Status(kind, std::move(detail));
  }

  bool ok() const { return !failed_; }
  // Only for a failed status.
  ErrorKind kind() const {
    assert(failed_);
    return kind_;
  }
  const std::string& detail() const { return detail_; }

 private:
  Status() = default;
  Status(ErrorKind kind, std::string detail)
      : failed_(true), kind_(kind), detail_(std::move(detail)) {}

  bool failed_ = false;
  ErrorKind kind_ = ErrorKind::kIoError;
  std::string detail_;
};

// A value or the Status of the failure that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit on purpose, like StatusOr
  Result(Status failure) : state_(std::move(failure)) {  // NOLINT
    assert(!std::get<Status>(state_).ok());
  }

  bool ok() const { return std::holds_alternative<T>(state_); }
  const Status& status() const {
    static const Status kOk = Status::Ok();
    return ok() ? kOk : std::get<Status>(state_);
  }
  // Only for a result that is ok().
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace tarnbeck::platform
