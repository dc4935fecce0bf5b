/*
 * Runs a program in a process of its own, with its output going to a file, and reports how it
 * ended. run_child starts it and waits; a caller can also use start_child and wait_child
 * separately and act on the process in between. Each started pid has to be waited for once, or it
 * stays a zombie.
 */
#include "tests/faults/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace faulttest {

bool running_as_root() { return ::geteuid() == 0; }

pid_t start_child(const Child& child, const std::filesystem::path& output_file) {
  std::vector<std::string> argv_text{child.program.string()};
  argv_text.insert(argv_text.end(), child.args.begin(), child.args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_text, which must not change from here on.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string home = child.home.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::setenv("HOME", home.c_str(), 1);
    // The group goes first, because after setuid the process may no longer change it.
    if (child.as_nobody && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

ChildResult wait_child(pid_t pid, std::chrono::seconds safety_net) {
  // A safety net, not a time limit: a run that never ends would block the suite.
  const auto give_up = std::chrono::steady_clock::now() + safety_net;
  ChildResult result;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.hung = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal has no exit code, so status keeps its default.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

ChildResult run_child(const Child& child, const std::filesystem::path& output_file) {
  return wait_child(start_child(child, output_file), child.safety_net);
}

}  // namespace faulttest
