/*
 * Answers questions about paths on disk: whether a name ends in .dcm, whether two paths are one
 * folder, and what a folder holds, directly or at any depth. The deep search collects into one
 * vector passed down the recursion and skips folders it cannot open, while the flat listing lets
 * errors during iteration throw.
 */
#include "ui/folder_listing.h"

#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace ui {

bool has_dcm_name(const fs::path& path) {
  const std::string name = path.filename().string();
  static constexpr std::string_view suffix = ".dcm";
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // tolower is undefined for negative values, which a plain char holding a non-ASCII byte can
    // be.
    const unsigned char c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::is_directory(a, ec) && fs::equivalent(a, b, ec);
}

std::vector<fs::path> list_folder(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries.push_back(entry.path());
  return entries;
}

namespace {

void search(const fs::path& folder, std::vector<fs::path>& found) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // cannot be listed: contributes no files
  std::vector<fs::path> subfolders;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    std::error_code kind_ec;
    const bool is_link = it->is_symlink(kind_ec);
    if (it->is_directory(kind_ec)) {
      // Leaving links out also keeps a link that points back to a parent folder from recursing
      // forever.
      if (!is_link) subfolders.push_back(path);
    } else if (has_dcm_name(path)) {
      found.push_back(path);
    }
  }
  for (const auto& sub : subfolders) search(sub, found);
}

}  // namespace

std::vector<fs::path> find_dcm_files(const fs::path& folder) {
  std::vector<fs::path> found;
  search(folder, found);
  return found;
}

}  // namespace ui
