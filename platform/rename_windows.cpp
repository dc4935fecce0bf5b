#ifdef _WIN32
#include "platform/platform.h"

#include <windows.h>

#include <system_error>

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

}  // namespace platform
#endif
