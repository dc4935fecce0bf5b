/*
 * Moves a file to a new name without replacing an existing one, and tells whether two paths share
 * a device. The kernel's atomic no-replace rename is tried first where it is available; a hard
 * link followed by an unlink takes over when that is unsupported. Failures leave through one
 * helper that throws with both paths and the errno value.
 */
#ifndef _WIN32
#include "platform/platform.h"
#include "platform/rename_fallback.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void fail(int error, const char* what, const std::filesystem::path& from,
                       const std::filesystem::path& to) {
  throw std::filesystem::filesystem_error(what, from, to,
                                          std::error_code(error, std::generic_category()));
}

}  // namespace

namespace detail {

void link_then_unlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) fail(errno, "rename_no_replace", from, to);
  if (::unlink(from.c_str()) != 0) {
    // The rollback unlink can overwrite errno, so the original cause is saved first.
    const int error = errno;
    ::unlink(to.c_str());  // back to the one name it had
    fail(error, "rename_no_replace", from, to);
  }
}

}  // namespace detail

void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  // Kernels or file systems that cannot do it atomically say so with these.
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
    fail(error, "rename_no_replace", from, to);
#endif
  // Reached only when the atomic rename is unavailable or unsupported; an existing target (EEXIST)
  // has already thrown above.
  detail::link_then_unlink(from, to);
}

bool same_volume(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat a_stat{}, b_stat{};
  if (::stat(a.c_str(), &a_stat) != 0) fail(errno, "same_volume", a, b);
  if (::stat(b.c_str(), &b_stat) != 0) fail(errno, "same_volume", a, b);
  return a_stat.st_dev == b_stat.st_dev;
}

}  // namespace platform
#endif
