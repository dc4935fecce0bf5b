#pragma once
// The command line: the default action runGUI, the command runGUI and the
// command annonymise.
#include <filesystem>
#include <optional>

namespace varnox {

// The six settings of runGUI; unset folders take the platform's defaults.
struct GuiSettings {
  std::optional<std::filesystem::path> input_dir;
  std::optional<std::filesystem::path> output_dir;
  bool silent_fail = false;
  bool clear_files = true;
  bool clear_files_on_close = true;
  bool dev = false;
};

// Does nothing when a command was named; otherwise prints "run gui" and
// opens the window.
void runGUI(bool command_named, const GuiSettings& settings);

// Parses the command line and dispatches it. Returns the exit status: 0
// after a normal end (also --help), 1 when `annonymise` without the window
// failed (its error is logged), the parser's status for a rejected command
// line. Errors of runGUI escape to the caller.
int run_command_line(int argc, char** argv);

}  // namespace varnox
