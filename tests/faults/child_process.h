#pragma once
// The program as a real child process, with its own HOME and, when the test
// runs as root, optionally as an unprivileged user (root reads every file).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace faulttest {

struct Child {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path home;   // HOME of the child
  bool as_nobody = false;       // only when running as root
  // A run still going after this is killed: a safety net, not a time limit.
  std::chrono::seconds safety_net{std::chrono::minutes(3)};
};

struct ChildResult {
  int status = -1;  // exit status; -1 when it did not end normally
  bool hung = false;  // killed by the safety net: it never ended by itself
};

// Runs the child to its end. Its output goes to `output_file`.
ChildResult run_child(const Child& child, const std::filesystem::path& output_file);

// The same in two steps, so that several children can run at once.
pid_t start_child(const Child& child, const std::filesystem::path& output_file);
ChildResult wait_child(pid_t pid, std::chrono::seconds safety_net = std::chrono::minutes(3));

bool running_as_root();
constexpr unsigned kNobody = 65534;

}  // namespace faulttest
