/*
 * Decides from an entry's name and file type whether it is taken as a DICOM input.
 * classify_listed_entry joins the name tests with the type test, and dcm_entries applies it to
 * each entry of one folder without descending. A special file is skipped with a warning in a
 * listing, but refuse_special_file throws for a path given directly.
 */
#include "fileops/input_entries.h"

#include "base/logging.h"
#include "fileops/dicom_dataset.h"

#include <cctype>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace fileops {
namespace {

// Anything that is not a regular file, a folder or a missing file: reading
// it may block (FIFO, terminal) or never end (/dev/zero).
bool is_special(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo:
    case fs::file_type::socket:
    case fs::file_type::block:
    case fs::file_type::character:
    case fs::file_type::unknown:
      return true;
    // Missing files and a failed status query (file_type::none) also land here, so the later read
    // reports their error.
    default:
      return false;
  }
}

const char* kind_text(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "a special file";
  }
}

}  // namespace

bool has_dcm_name(const fs::path& path) {
  const std::string name = path.filename().string();
  static constexpr std::string_view suffix = ".dcm";
  // Keeps the subtraction below from wrapping around. For "SCAN.DCM" the comparison starts at
  // index 8 - 4 = 4.
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

bool has_hidden_name(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name.front() == '.';
}

ListedEntry classify_listed_entry(const fs::directory_entry& entry) {
  const fs::path& path = entry.path();
  if (has_hidden_name(path)) return ListedEntry::skipped;
  std::error_code ec;
  const fs::file_type type = entry.status(ec).type();  // links followed; stat does not open
  // Comes before the *.dcm test, so a folder named "series" is still reported as a folder; hidden
  // folders are already gone.
  if (type == fs::file_type::directory) return ListedEntry::folder;
  if (!has_dcm_name(path)) return ListedEntry::skipped;
  if (is_special(type)) {
    varnox::logger().warn("Left out, not a regular file: {} ({})", path.string(), kind_text(type));
    return ListedEntry::skipped;
  }
  return ListedEntry::dcm_file;
}

std::vector<fs::path> dcm_entries(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  // A missing folder, a plain file and a failed query all give an empty list here; the iterator
  // below throws if an existing folder cannot be opened.
  if (!fs::is_directory(folder, ec)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const ListedEntry kind = classify_listed_entry(entry);
    if (kind == ListedEntry::dcm_file || (kind == ListedEntry::folder && has_dcm_name(entry.path())))
      found.push_back(entry.path());
  }
  return found;
}

void refuse_special_file(const fs::path& file) {
  std::error_code ec;
  // A missing file has type not_found and passes, leaving the error to whoever opens it.
  const fs::file_type type = fs::status(file, ec).type();
  if (is_special(type))
    throw DicomReadError("Not a regular file: \"" + file.string() + "\" (" + kind_text(type) + ")",
                         file);
}

}  // namespace fileops
