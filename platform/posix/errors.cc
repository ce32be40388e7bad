#include "platform/posix/errors.h"

#include <errno.h>
#include <string.h>

namespace tarnbeck::platform::posix {

ErrorKind ErrorKindOf(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::kNotFound;
    case EISDIR:
      return ErrorKind::kIsFolder;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:  // a symbolic link where a link is not followed
      return ErrorKind::kAccessDenied;
    case ENAMETOOLONG:
      return ErrorKind::kNameTooLong;
    case EEXIST:
      return ErrorKind::kAlreadyExists;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::kDiskFull;
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case ETXTBSY:  // a running program's file is held by the system
      return ErrorKind::kSharingViolation;
    case EXDEV:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return ErrorKind::kUnsupported;
    case ENOTCONN:      // a FUSE file system whose server ended
    case ENODEV:        // the device behind the file system is gone
    case ENXIO:         // the same, as some drivers say it
    case ENOMEDIUM:     // a drive whose medium was taken out
    case ESTALE:        // a network share that forgot the open file
    case ESHUTDOWN:     // a connection that was shut down
    case ECONNRESET:    // a connection the server dropped
    case ECONNABORTED:  // a connection that ended under the call
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
      return ErrorKind::kDeviceGone;
    default:
      return ErrorKind::kIoError;
  }
}

Status ErrnoStatus(int error_number, std::string_view action, const std::string& path) {
  std::string detail(action);
  detail += " '";
  detail += path;
  detail += "': ";
  detail += strerror(error_number);
  return Status::Error(ErrorKindOf(error_number), std::move(detail));
}

}  // namespace tarnbeck::platform::posix
