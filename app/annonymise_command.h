#pragma once
// The command "annonymise" as the command line runs it: with run_gui it
// opens the main window on the folder, else it makes the copies.
#include <filesystem>
#include <optional>

namespace fileops {

// The command "annonymise", inside the error-catching wrapper: any error is
// logged with its stack trace and no value is returned.
std::optional<std::filesystem::path> annonymise(const std::filesystem::path& path,
                                                const std::filesystem::path& output_dir,
                                                bool run_gui = true, bool file_list = false,
                                                bool dev = false);

}  // namespace fileops
