#pragma once
// Everything that differs between Windows and the other systems.
#include <filesystem>

namespace platform {

// Opens each missing standard stream (in, out, err) on the null device.
void open_missing_std_streams();

// Defaults of the input and the watch folder.
std::filesystem::path default_input_dir();
std::filesystem::path default_output_dir();

// Renames `from` to `to`, refusing to replace an existing `to`: throws
// std::filesystem::filesystem_error (file_exists) and leaves both in place.
void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether two existing paths lie on one volume, so that a rename can move a
// file from one to the other. Throws filesystem_error when either is missing.
bool same_volume(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace platform
