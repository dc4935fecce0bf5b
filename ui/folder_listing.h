#pragma once
// Folder listings of the watch folder and the input folder.
#include <filesystem>
#include <string_view>
#include <vector>

namespace ui {

// True for names that match *.dcm regardless of letter case (SCAN.DCM too).
bool has_dcm_name(const std::filesystem::path& path);

// True when both paths name one existing folder, however they are spelled
// (trailing "/", ".", links).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// Every entry directly in `folder`, in the order the system lists them; a
// folder that does not exist lists nothing.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder);

// Every file below `folder`, at any depth, whose name matches *.dcm: a
// folder's own files first (listing order), then each subfolder in listing
// order, searched completely before the next. Folders that cannot be listed
// (no permission) contribute nothing; links to folders are not followed.
std::vector<std::filesystem::path> find_dcm_files(const std::filesystem::path& folder);

}  // namespace ui
