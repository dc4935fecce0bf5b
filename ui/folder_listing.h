#pragma once
// Folder listings of the watch folder and the input folder.
#include <filesystem>
#include <vector>

namespace ui {

// True when both paths name one existing folder, however they are spelled
// (trailing "/", ".", links).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `path` (a file or a folder) is `folder` or lies anywhere inside
// it, however either is spelled: checked both for the entry itself (a link
// inside the folder) and for what its links lead to. False when `folder`
// does not exist.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// Every entry directly in `folder`, in the order the system lists them; a
// folder that does not exist lists nothing.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder);

// Every input file below `folder`, at any depth (fileops::classify_listed_entry
// decides what an entry is: hidden names and special files are skipped): a
// folder's own files first (listing order), then each subfolder in listing
// order, searched completely before the next. Links to folders are followed;
// each real folder is searched once, so a link loop ends. `left_out` (the
// watch folder), with everything below it, is not searched. Folders that
// cannot be listed (no permission) contribute nothing.
std::vector<std::filesystem::path> find_dcm_files(const std::filesystem::path& folder,
                                                  const std::filesystem::path& left_out = {});

}  // namespace ui
