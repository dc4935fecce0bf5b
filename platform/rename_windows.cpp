#ifdef _WIN32
#include "platform/platform.h"

#include <windows.h>

#include <system_error>
#include <vector>

namespace platform {

void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused; without
  // MOVEFILE_COPY_ALLOWED a move to another volume fails instead of copying.
  if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return;
  const DWORD error = ::GetLastError();
  std::error_code code;
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
    code = std::make_error_code(std::errc::file_exists);
  else if (error == ERROR_NOT_SAME_DEVICE)
    code = std::make_error_code(std::errc::cross_device_link);
  else
    code = std::error_code(static_cast<int>(error), std::system_category());
  throw std::filesystem::filesystem_error("rename_no_replace", from, to, code);
}

namespace {

// The root of the volume that holds `path`: a drive, a mounted folder, a share.
std::wstring volume_of(const std::filesystem::path& path, const std::filesystem::path& other) {
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw std::filesystem::filesystem_error(
        "same_volume", path, other,
        error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
  std::vector<wchar_t> root(32768);
  if (!::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
    throw std::filesystem::filesystem_error(
        "same_volume", path, other,
        std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
  return root.data();
}

}  // namespace

bool same_volume(const std::filesystem::path& a, const std::filesystem::path& b) {
  return ::CompareStringOrdinal(volume_of(a, b).c_str(), -1, volume_of(b, a).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

}  // namespace platform
#endif
