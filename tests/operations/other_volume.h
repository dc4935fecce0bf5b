#pragma once
// A folder of its own on a file system other than the one of the system
// temporary folder (where the tests' own folders are), when there is one.
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace optest {

class OtherVolumeFolder {
 public:
  OtherVolumeFolder() {
#ifndef _WIN32
    struct stat tmp_stat{}, shm_stat{};
    if (::stat(std::filesystem::temp_directory_path().c_str(), &tmp_stat) != 0 ||
        ::stat("/dev/shm", &shm_stat) != 0 || tmp_stat.st_dev == shm_stat.st_dev)
      return;
    std::random_device seed;
    const std::filesystem::path folder =
        "/dev/shm/varnox-test-" + std::to_string(seed()) + std::to_string(seed());
    if (std::filesystem::create_directory(folder)) path_ = folder;
#endif
  }
  ~OtherVolumeFolder() {
    std::error_code ignored;
    if (path_) std::filesystem::remove_all(*path_, ignored);
  }
  OtherVolumeFolder(const OtherVolumeFolder&) = delete;
  OtherVolumeFolder& operator=(const OtherVolumeFolder&) = delete;

  // None when the machine has no second file system to offer.
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  std::optional<std::filesystem::path> path_;
};

}  // namespace optest
