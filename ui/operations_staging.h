#pragma once
// Re-anonymise and reorder without the window: both move the listed files out
// of the watch folder into a staging folder, then bring them back under their
// new names. Final renames never replace a file; after any error every file
// is back in the watch folder or waiting in the staging folder.
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// (staged file, final path in the watch folder), in display order.
using MovePlan = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// A new, empty folder of its own inside `parent`, so that no file already
// there can be replaced by a staging move.
std::filesystem::path make_staging_folder(const std::filesystem::path& parent);

// Reorder's first pass: moves files[i] into `staging` as output name i
// (fileops::output_name: IMG_000.dcm, IMG_001.dcm, ...).
// Ends with an error at the first file that cannot be moved; the files moved
// before it wait in `staging`.
MovePlan stage_in_order(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& staging,
                        const std::filesystem::path& watch_dir);

// Re-anonymise's first pass: de-identifies each file with the run's engine
// into `tempdir` under its first free IMG name, then deletes the file. Ends
// with an error at the first file that gives no copy; that file and the ones
// after it stay untouched, the copies made before it wait in `tempdir`.
// A `tempdir` on another volume than `watch_dir` is an error before any file
// is touched.
MovePlan stage_reanonymised(const std::vector<std::filesystem::path>& files,
                            const std::filesystem::path& tempdir,
                            const std::filesystem::path& watch_dir);

// Second pass: renames each staged file to its final path, in order, never
// replacing a file. The pairs not yet carried out when an error ends it stay
// staged.
void carry_out(const MovePlan& plan);

}  // namespace ui
