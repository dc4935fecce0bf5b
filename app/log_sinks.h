#pragma once
// The two sinks that start-up adds to the logger (the default sink on
// standard error comes with the logger itself).
#include <filesystem>

namespace varnox {

// Standard error, "{time} {level} {message}", admitting only records of the
// module "my_module" and its sub-modules: none of this program's records.
void add_console_sink();

// logs/varnox_{time}.log under application_path: creates the folder, opens
// the file for appending and keeps it open. Returns the log file's path.
// Throws std::runtime_error when the folder or the file cannot be made.
std::filesystem::path add_file_sink(const std::filesystem::path& application_path);

}  // namespace varnox
