#pragma once
#include <filesystem>

namespace varnox {

// Constructs the application object and runs the event loop until the main
// frame and every other top-level window have closed. A refused or failed
// window start throws and enters no event loop.
void launchGUI(const std::filesystem::path& input_dir, const std::filesystem::path& output_dir,
               bool silent_fail, bool clear_files, bool clear_files_on_close, bool dev);

}  // namespace varnox
