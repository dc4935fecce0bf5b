// The output naming rule: the first free IMG_nnn.dcm in the target folder.
#include "fileops/anonymize.h"

#include <cstdio>
#include <system_error>

namespace fileops {

std::filesystem::path next_output_path(const std::filesystem::path& target_dir) {
  for (unsigned long counter = 0;; ++counter) {
    char name[40];
    std::snprintf(name, sizeof name, "IMG_%03lu.dcm", counter);
    std::filesystem::path candidate = target_dir / name;
    std::error_code ec;
    // Any entry counts, a folder or a dangling link included.
    if (std::filesystem::symlink_status(candidate, ec).type() == std::filesystem::file_type::not_found)
      return candidate;
    // A name that cannot be tested (no permission, a path too long) is no
    // free name, and neither would the next one be.
    if (ec) throw std::filesystem::filesystem_error("Cannot test the output name", candidate, ec);
  }
}

}  // namespace fileops
