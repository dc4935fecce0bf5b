// The real program on the X display: first pass, window mapped, a refused
// second start, and what closing the window leaves in the watch folder.
#include "fileops/input_entries.h"
#include "tests/operations/real_program.h"
#include "tests/support/synthetic_dicom.h"
#include "tests/support/waiting.h"
#include "ui/folder_listing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using testsupport::count_lines;
using testsupport::eventually;
using testsupport::TempDir;

namespace {

// Runs a program with HOME replaced; its standard output goes to `out`.
class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& home, const fs::path& out) {
    std::vector<std::string> env{"HOME=" + home.string()};
    // The inherited HOME is left out, so the environment holds just the one set above.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
    // These vectors point into the strings of args and env, so both must be complete first:
    // growing env afterwards could move its strings and leave the pointers dangling.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; error output still goes where the test's own does.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A constructor that throws is not followed by the destructor. That matters here: pid_ may
    // still be 0, and kill with 0 would signal the test's own process group.
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  ~Process() {
    // Once wait() has collected the child, its pid may belong to another process, so it must be
    // neither killed nor waited for again.
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Exit status, or no value when it still runs after `limit`.
  std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int s = 0;
      if (waitpid(pid_, &s, WNOHANG) == pid_)
        status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status_;
  }

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
};

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& p : ui::list_folder(folder)) names.push_back(p.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

struct EndToEndCase {
  const char* name;
  std::vector<std::string> extra_args;
  std::size_t files_left;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.name; }


class RealProgram : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(RealProgram, OpensTovaskAfterTheFirstPassRefusesASecondStartAndClosesCleanly) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (xvfb-run -a ctest)";
  TempDir tmp;
  const fs::path in = tmp / "in", watch = tmp / "watch", home = tmp / "home";
  for (const auto& d : {in / "sub", watch, home}) fs::create_directories(d);
  testsupport::SyntheticImage a, b;
  // The two images must differ, because byte-identical copies in the watch folder count as
  // duplicates and only one would be left.
  b.pixel_seed = 9;
  b.instance_number = 2;
  testsupport::write_synthetic_dicom(in / "a.dcm", a);
  testsupport::write_synthetic_dicom(in / "sub" / "b.dcm", b);
  // The exact comparison of names after the first pass fails if this file survives the start.
  testsupport::write_bytes(watch / "stale.txt", "emptied at start");

  std::vector<std::string> args{VARNOX_EXECUTABLE, "--input-dir", in.string(), "--output-dir",
                                watch.string(), "--silent-fail"};
  for (const auto& extra : GetParam().extra_args) args.push_back(extra);
  Process first(args, home, tmp / "first.out");

  // The first pass ends with the list rebuild, which finds both records cached.
  ASSERT_TRUE(eventually([&] { return count_lines(tmp / "first.out", "in map") >= 2; }))
      << testsupport::read_bytes(tmp / "first.out");
  EXPECT_EQ(names_in(watch), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
  // Until the window exists xwininfo finds nothing and complains, so its error output is dropped
  // and the question is asked again. A window that exists but is not yet mapped does not satisfy
  // the condition either.
  ASSERT_TRUE(eventually([] {
    return realprogram::command_output("xwininfo -name Tovask 2>/dev/null").find("Map State: IsViewable") !=
           std::string::npos;
  }));
  EXPECT_NE(realprogram::command_output("xwininfo -root -tree").find("\"Tovask\""), std::string::npos);

  // A second start of the same user opens no window, ends with an error
  // status, and neither clears the watch folder at its start nor at its end.
  Process second(args, home, tmp / "second.out");
  EXPECT_EQ(second.wait(), 1);
  const auto after_second = names_in(watch);
  // Only DICOM names are counted: the point is that both copies of the first program are still
  // there.
  EXPECT_EQ(std::count_if(after_second.begin(), after_second.end(),
                          [](const std::string& n) { return fileops::has_dcm_name(n); }),
            2);

  ASSERT_EQ(std::system((std::string(X_CLOSE_WINDOW) + " Tovask").c_str()), 0);
  // The folder may be looked at only after the program has ended, since emptying it is part of
  // closing. The status also shows that the end was orderly.
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(names_in(watch).size(), GetParam().files_left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealProgram,
    ::testing::Values(EndToEndCase{"ClearOnClose", {}, 0},
                      EndToEndCase{"KeepOnClose", {"--no-clear-files-on-close"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });
