// Default input folder and watch folder.
#include "platform/platform.h"

#include <algorithm>
#include <stdexcept>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace platform {

#ifdef _WIN32

std::filesystem::path default_input_dir() { return "C:\\Temp\\"; }
std::filesystem::path default_output_dir() { return "C:\\temp_upload\\"; }

#else

namespace {
std::filesystem::path home_folder() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || !*found->pw_dir)
    throw std::runtime_error("cannot find the home folder of the current user");
  return found->pw_dir;
}

bool is_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  const auto a = std::filesystem::weakly_canonical(inner);
  const auto b = std::filesystem::weakly_canonical(outer);
  auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end_b == b.end();
}
}  // namespace

std::filesystem::path default_input_dir() { return std::filesystem::temp_directory_path(); }

std::filesystem::path default_output_dir() {
  const std::filesystem::path output = home_folder() / "temp_upload";
  // The watch folder is emptied at start and at exit, and the input folder
  // is searched recursively: it must not lie inside the input folder.
  if (is_inside(output, default_input_dir()))
    throw std::runtime_error("the default watch folder " + output.string() +
                             " lies inside the default input folder " +
                             default_input_dir().string() + "; give --output-dir");
  return output;
}

#endif

}  // namespace platform
