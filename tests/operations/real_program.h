#pragma once
// The real program as a child process on the X display, and what a user and
// a window manager do to its windows from outside.
#include "tests/support/waiting.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace realprogram {

namespace fs = std::filesystem;

// The program (or another `executable`) with its own HOME; standard output
// and error both go to `log`. It runs in `working_dir` when one is given.
class Program {
 public:
  Program(const std::vector<std::string>& options, const fs::path& home, const fs::path& log,
          const fs::path& working_dir = {}, const fs::path& executable = VARNOX_EXECUTABLE);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Waits for the end of the process: its exit status (128 + signal when a
  // signal ended it).
  int wait();
  // True while the process has not ended.
  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
};

std::string text_of(const fs::path& file);

// Lines of a log that end with "] " + record (the logger's own prefix first;
// "[warning] text" matches a record's level too).
std::size_t count_records(const fs::path& log, const std::string& record);

// Waits until `done` holds; the cap only keeps a broken start from hanging.
using testsupport::eventually;

// What a shell command writes on its standard output.
std::string command_output(const std::string& command);
// What xprop prints for the window named `title` and the properties given.
std::string window_properties(const std::string& title, const std::string& properties);
bool window_shown(const std::string& title);
// As a window manager's close button does.
bool close_window(const std::string& title);
// Mouse and keyboard through the X server (x_fake_input's arguments).
bool fake_input(const std::string& steps);

}  // namespace realprogram

