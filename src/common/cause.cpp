/*
 * Renders error numbers and number-parsing failures as one-line text for the program's messages.
 * os_cause joins the number, a kind name looked up in a fixed table and the C library's
 * description; parse_cause needs only its own short table.
 */
#include "cause.hpp"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <utility>

namespace {

// Searched from the start by number, so the order is free. EPERM and EACCES share one name, and a
// number not listed becomes Uncategorized.
constexpr std::pair<int, std::string_view> kind_names[] = {
    {EPERM, "PermissionDenied"},
    {ENOENT, "NotFound"},
    {EINTR, "Interrupted"},
    {E2BIG, "ArgumentListTooLong"},
    {EAGAIN, "WouldBlock"},
    {ENOMEM, "OutOfMemory"},
    {EACCES, "PermissionDenied"},
    {EBUSY, "ResourceBusy"},
    {EEXIST, "AlreadyExists"},
    {EXDEV, "CrossesDevices"},
    {ENOTDIR, "NotADirectory"},
    {EISDIR, "IsADirectory"},
    {EINVAL, "InvalidInput"},
    {ETXTBSY, "ExecutableFileBusy"},
    {EFBIG, "FileTooLarge"},
    {ENOSPC, "StorageFull"},
    {ESPIPE, "NotSeekable"},
    {EROFS, "ReadOnlyFilesystem"},
    {EMLINK, "TooManyLinks"},
    {EPIPE, "BrokenPipe"},
    {EDEADLK, "Deadlock"},
    {ENAMETOOLONG, "InvalidFilename"},
    {ENOSYS, "Unsupported"},
    {ENOTEMPTY, "DirectoryNotEmpty"},
    {ELOOP, "FilesystemLoop"},
    {EADDRINUSE, "AddrInUse"},
    {EADDRNOTAVAIL, "AddrNotAvailable"},
    {ENETDOWN, "NetworkDown"},
    {ENETUNREACH, "NetworkUnreachable"},
    {ECONNABORTED, "ConnectionAborted"},
    {ECONNRESET, "ConnectionReset"},
    {ENOTCONN, "NotConnected"},
    {ETIMEDOUT, "TimedOut"},
    {ECONNREFUSED, "ConnectionRefused"},
    {EHOSTUNREACH, "HostUnreachable"},
    {ESTALE, "StaleNetworkFileHandle"},
    {EDQUOT, "FilesystemQuotaExceeded"},
};

// Indexed by the numeric value of parse_error, so the order here must match its enumerators,
// counted from 0; a new enumerator needs an entry too.
constexpr std::string_view parse_kind_names[] = {"Empty", "InvalidDigit", "PosOverflow"};

/// The C library's text for code as in the C locale, whatever the user's locale.
std::string c_library_text(int code) {
  // Created once, at the first call, and kept for the program's life.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  // If the locale could not be created, the text comes from strerror and follows the current
  // locale instead.
  return c_locale ? ::strerror_l(code, c_locale) : std::strerror(code);
}

}  // namespace

std::string parse_cause(parse_error error) {
  const auto index = static_cast<std::size_t>(error);
  return "ParseIntError { kind: " + std::string(parse_kind_names[index]) + " }";
}

// The view points at string literals, so it stays valid for good.
std::string_view kind_name(int code) {
  const auto* found = std::ranges::find(kind_names, code, &std::pair<int, std::string_view>::first);
  return found == std::end(kind_names) ? "Uncategorized" : found->second;
}

std::string os_cause(int code) {
  return "Os { code: " + std::to_string(code) + ", kind: " + std::string(kind_name(code)) +
         ", message: \"" + c_library_text(code) + "\" }";
}
