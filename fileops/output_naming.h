#pragma once
// The output naming rule: a new copy goes directly into its target folder
// under the first free name IMG_000.dcm, IMG_001.dcm, ..., and a copy never
// replaces a file, even when other writers fill the same folder at the same
// time.
#include "platform/platform.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace fileops {

// "IMG_" + counter (decimal, at least three digits, zero-padded) + ".dcm":
// the one place where the copies' names are formed.
std::string output_name(std::size_t counter);

// The first output name with no entry (file or folder) directly in
// target_dir. A name that cannot be tested (no permission, a path too long)
// throws std::filesystem::filesystem_error.
std::filesystem::path next_output_path(const std::filesystem::path& target_dir);

// Gives the finished file `staged` (in target_dir, or on its volume) the
// first free output name of target_dir, with a rename that never replaces an
// entry: when another writer takes that name between its test and the
// rename, the next free name is tried, and so on. Returns the new path. On
// any other error `staged` keeps its name and the error reaches the caller.
// `rename_no_replace` is the platform's; tests put another writer before it.
using RenameNoReplace = void (*)(const std::filesystem::path& from, const std::filesystem::path& to);
std::filesystem::path move_to_free_output_name(const std::filesystem::path& staged,
                                               const std::filesystem::path& target_dir,
                                               RenameNoReplace rename_no_replace = platform::rename_no_replace);

// A new name in `folder` for a copy while it is being written: hidden, not
// *.dcm (no listing takes it) and of this writer alone.
std::filesystem::path staging_path(const std::filesystem::path& folder);

// Whether `name` (a file name without folder) is one that staging_path forms.
bool is_staging_name(std::string_view name);

}  // namespace fileops
