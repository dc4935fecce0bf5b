#pragma once
// A small tmpfs mounted on a folder for one test (root only), so that a disk
// can fill up or be read-only for real.
#include <filesystem>
#include <string>

namespace faulttest {

class ScratchMount {
 public:
  // options: mount options such as "size=1200k" or "ro".
  ScratchMount(const std::filesystem::path& folder, const std::string& options);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  void remount(const std::string& options);

 private:
  std::filesystem::path folder_;
};

}  // namespace faulttest
