// The watch folder and the file map `files`.
#include "base/logging.h"
#include "fileops/hashing.h"
#include "fileops/input_entries.h"
#include "ui/folder_listing.h"
#include "ui/varnox_app.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace ui {

void Varnox::LoadDir(const std::optional<fs::path>& folder, bool clear_file_detail_map) {
  if (clear_file_detail_map) {
    file_detail_map = {};
    file_duplicate_check = {};
  }
  const fs::path scanned = folder.value_or(dir);
  files = {};
  series_map = {};
  series_map_details = {};
  const std::vector<fs::path> scan = fileops::dcm_entries(scanned);
  // The files are read side by side; AddFile's steps still come one file
  // after the other, in listing order.
  fileops::hash_files(scan, [this](const fs::path& path, const std::string& hash) {
    add_hashed_file(path, hash);
  });
  UpdateListCtrl();
}

void Varnox::AddFile(const fs::path& path) { add_hashed_file(path, fileops::get_file_hash(path)); }

void Varnox::add_hashed_file(const fs::path& path, const std::string& hash) {
  varnox::log_debug("Hash", hash);
  const bool seen = std::any_of(files.begin(), files.end(),
                                [&](const auto& entry) { return entry.second == hash; });
  if (!seen)
    files.set(path, hash);
  else
    fs::remove(path);  // a byte-identical copy of a file listed before it
}

void Varnox::RemoveFile(const fs::path& path) { files.erase(path); }

void Varnox::ClearFiles(bool load_dir) {
  // Entries go one by one, so when a subfolder stops the loop, those listed before it are already
  // deleted. symlink_status does not follow links: a link to a folder is removed as a link and its
  // target stays.
  for (const fs::path& entry : list_folder(dir)) {
    // Entries are deleted as files: a subfolder stops the clearing.
    if (fs::is_directory(fs::symlink_status(entry)))
      throw fs::filesystem_error("cannot delete a folder as a file", entry,
                                 std::make_error_code(std::errc::is_a_directory));
    fs::remove(entry);
  }
  // true also drops the cached records and verdicts, which describe files just deleted.
  if (load_dir) LoadDir(std::nullopt, true);
}

void Varnox::ClearFiles(wxCommandEvent&) { ClearFiles(true); }

}  // namespace ui
