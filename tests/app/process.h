#pragma once
// Runs a program as a real child process and collects what it wrote.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

struct ProcessOptions {
  std::filesystem::path working_dir;         // empty: the test's own
  bool close_std_streams = false;            // the child starts without fds 0, 1 and 2
  std::vector<std::string> unset_env;        // removed from the child's environment
};

struct ProcessResult {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

}  // namespace apptest
