#include "ui/folder_listing.h"

#include "fileops/input_entries.h"
#include "platform/file_identity.h"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace ui {

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::is_directory(a, ec) && fs::equivalent(a, b, ec);
}

namespace {

// Whether `path` or one of its parents is `folder`.
bool under(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  for (fs::path p = path;; p = p.parent_path()) {
    if (fs::equivalent(p, folder, ec)) return true;
    if (p == p.parent_path()) return false;
  }
}

}  // namespace

bool lies_within(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  // What the path leads to, every link resolved.
  const fs::path target = fs::weakly_canonical(path, ec);
  if (!ec && under(target, folder)) return true;
  // The entry itself: a link that lies in the folder is emptied with it.
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return false;
  const fs::path parent = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
  return !ec && under(parent / name, folder);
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

using Visited = std::set<platform::FileIdentity>;

void search(const fs::path& folder, Visited& visited, std::vector<fs::path>& found) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // cannot be listed: contributes no files
  std::vector<fs::path> subfolders;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    switch (fileops::classify_listed_entry(*it)) {
      case fileops::ListedEntry::folder: subfolders.push_back(it->path()); break;
      case fileops::ListedEntry::dcm_file: found.push_back(it->path()); break;
      case fileops::ListedEntry::skipped: break;
    }
  }
  for (const auto& sub : subfolders) {
    // A folder seen before (a link loop, a second link to one study, the
    // watch folder) is not searched again.
    const auto identity = platform::file_identity(sub);
    if (identity && visited.insert(*identity).second) search(sub, visited, found);
  }
}

}  // namespace

std::vector<fs::path> find_dcm_files(const fs::path& folder, const fs::path& left_out) {
  Visited visited;
  for (const fs::path& seen : {folder, left_out})
    if (const auto identity = platform::file_identity(seen)) visited.insert(*identity);
  std::vector<fs::path> found;
  search(folder, visited, found);
  return found;
}

}  // namespace ui
