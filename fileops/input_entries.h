#pragma once
// Which entries of a folder are DICOM inputs: the one rule of the command's
// folder input, the watch-folder listing and the input-folder search.
#include <filesystem>
#include <vector>

namespace fileops {

// True for names that match *.dcm regardless of letter case (SCAN.DCM too).
bool has_dcm_name(const std::filesystem::path& path);

// True for names that begin with "." (the "._scan.dcm" companions that macOS
// writes, ".Trashes"): a listing skips them as a shell glob does.
bool has_hidden_name(const std::filesystem::path& path);

// What a listing makes of one entry, judged by what it leads to (a link by
// its target).
enum class ListedEntry {
  skipped,   // a hidden name, a name other than *.dcm, or a special file
  folder,    // a folder of a visible name
  dcm_file,  // a visible *.dcm name of a regular file, or of a file that is
             // gone (a dangling link): reading it reports the error
};

// Classifies `entry`. A FIFO, socket or device named *.dcm is skipped, with
// a warning in the log: opening it could block for ever.
ListedEntry classify_listed_entry(const std::filesystem::directory_entry& entry);

// The inputs directly in `folder`, in listing order, taken whole before the
// caller writes anything: the dcm_file entries, and folders named *.dcm (so
// that reading them fails as for any file that is not DICOM). A folder that
// does not exist lists nothing; one that cannot be listed throws
// std::filesystem::filesystem_error.
std::vector<std::filesystem::path> dcm_entries(const std::filesystem::path& folder);

// Throws DicomReadError, before anything opens it, when `file` leads to a
// FIFO, socket or device: an open of a FIFO waits for a writer for ever.
void refuse_special_file(const std::filesystem::path& file);

}  // namespace fileops
