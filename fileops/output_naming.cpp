// The output naming rule: the first free IMG_nnn.dcm in the target folder.
#include "fileops/anonymize.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fileops {
namespace {

std::string output_name(unsigned long counter) {
  char name[40];
  std::snprintf(name, sizeof name, "IMG_%03lu.dcm", counter);
  return name;
}

// The counter of a name that the rule itself forms ("IMG_007.dcm" is 7,
// "IMG_1000.dcm" is 1000), or -1 for any other name ("IMG_0007.dcm",
// "img_007.dcm", "IMG_7.dcm").
long counter_of(std::string_view name) {
  constexpr std::string_view prefix = "IMG_", suffix = ".dcm";
  if (name.size() < prefix.size() + 3 + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return -1;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 18 || (digits.size() > 3 && digits[0] == '0')) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// taken[k]: the folder lists the name of counter k. Empty when the folder
// cannot be listed (a missing folder counts as empty).
std::vector<bool> listed_counters(const std::filesystem::path& folder) {
  std::vector<bool> taken;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const long counter = counter_of(it->path().filename().native());
    if (counter < 0) continue;
    if (static_cast<std::size_t>(counter) >= taken.size()) {
      // Far beyond any folder's size: the stat below decides such a name.
      if (counter > 1'000'000) continue;
      taken.resize(counter + 1);
    }
    taken[counter] = true;
  }
  return taken;
}

}  // namespace

std::filesystem::path next_output_path(const std::filesystem::path& target_dir) {
  // One listing replaces a test per taken name: a folder of n copies would
  // otherwise cost n existence tests for every new file. A name found in the
  // listing is taken; a name not in it is still confirmed on the file system,
  // which alone decides (a case-insensitive file system, an entry made since).
  const std::vector<bool> listed = listed_counters(target_dir);
  for (unsigned long counter = 0;; ++counter) {
    if (counter < listed.size() && listed[counter]) continue;
    std::filesystem::path candidate = target_dir / output_name(counter);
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
