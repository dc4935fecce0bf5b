/*
 * Starts a program as a child process with its output sent to a log, follows it to its end, and
 * reads or drives X windows through shell commands. The constructor sets pid_; wait, running and
 * the destructor share status_, which stays empty until the child has been reaped, so a finished
 * child is not waited for twice. The text and window helpers keep no state and need no Program
 * object.
 */
#include "tests/operations/real_program.h"

#include "tests/support/synthetic_dicom.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace realprogram {

Program::Program(const std::vector<std::string>& options, const fs::path& home, const fs::path& log,
                 const fs::path& working_dir, const fs::path& executable) {
  std::vector<std::string> args{executable.string()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string> env{"HOME=" + home.string()};
  // The inherited HOME is dropped so that the child finds one HOME entry, the one given; the other
  // variables pass through.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  // argv and envp point into the strings of args and env, so both vectors must be complete by now
  // and stay unchanged until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Has to follow the open of descriptor 1: both descriptors then share one file offset, so
  // neither stream overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the program");
}

Program::~Program() {
  // Once reaped, the pid may belong to another process, so it is signalled only while status_ is
  // empty.
  if (!status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

namespace {
// Exit code 3 gives 3; an end by SIGKILL (9) gives 137.
int status_of(int s) { return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s); }
}  // namespace

int Program::wait() {
  if (!status_) {
    int s = 0;
    waitpid(pid_, &s, 0);
    status_ = status_of(s);
  }
  return *status_;
}

bool Program::running() {
  if (status_) return false;
  int s = 0;
  // With WNOHANG, waitpid returns 0 at once while the child lives.
  if (waitpid(pid_, &s, WNOHANG) != pid_) return true;
  status_ = status_of(s);
  return false;
}

std::string text_of(const fs::path& file) {
  return fs::exists(file) ? testsupport::read_bytes(file) : std::string();
}

std::size_t count_records(const fs::path& log, const std::string& record) {
  // The closing newline keeps a longer record, or a last line still being written, from being
  // counted.
  const std::string text = text_of(log), tail = "] " + record + "\n";
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(tail, pos)) != std::string::npos; pos += tail.size()) ++n;
  return n;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

std::string window_properties(const std::string& title, const std::string& properties) {
  return command_output("xprop -name '" + title + "' " + properties + " 2>/dev/null");
}

bool window_shown(const std::string& title) {
  return command_output("xwininfo -name '" + title + "' 2>/dev/null").find("Map State: IsViewable") !=
         std::string::npos;
}

bool close_window(const std::string& title) {
  return std::system((std::string(X_CLOSE_WINDOW) + " '" + title + "'").c_str()) == 0;
}

bool fake_input(const std::string& steps) {
  return std::system((std::string(X_FAKE_INPUT) + " " + steps).c_str()) == 0;
}

}  // namespace realprogram
