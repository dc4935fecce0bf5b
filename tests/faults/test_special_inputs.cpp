// FIFOs and devices named like DICOM files, through the real program: an
// open of a FIFO waits for a writer for ever, so no run may open one. Each
// is left out with a warning or refused with an error, every other input is
// copied, and the run ends by itself.
#include "tests/faults/child_process.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace faulttest;
using testsupport::TempDir;

namespace {

// in/a.dcm, in/fifo.dcm, in/zero.dcm -> /dev/zero, in/sub/b.dcm, in/sub/x.dcm
// (FIFOs), and an empty watch folder.
struct Folders {
  fs::path in, watch, home;
};

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

struct SpecialCase {
  std::string name;
  std::function<std::vector<std::string>(const Folders&)> args;
  bool window;                       // closed once its first pass has listed the copies
  std::size_t copies;                // IMG_nnn.dcm files written
  std::vector<std::string> output;   // texts that the run's output holds
  int status = 0;                    // exit status: 1 when the command failed
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

std::size_t copies_in(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(),
                                                    std::regex("IMG_[0-9]{3}\\.dcm")))
      ++n;
  return n;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::vector<SpecialCase>& special_cases() {
  static const std::vector<SpecialCase> cases = {
      {"CommandFolder",
       [](const Folders& f) {
         return std::vector<std::string>{"annonymise", f.in.string(), f.watch.string(), "--no-run-gui"};
       },
       false, 1, {"fifo.dcm (a FIFO)", "zero.dcm (a character device)"}},
      {"CommandListFileNamingAFifo",
       [](const Folders& f) {
         testsupport::write_bytes(f.in.parent_path() / "list.txt",
                                  (f.in / "a.dcm").string() + "\n" + (f.in / "fifo.dcm").string() + "\n");
         return std::vector<std::string>{"annonymise", (f.in.parent_path() / "list.txt").string(),
                                         f.watch.string(), "--file-list", "--no-run-gui"};
       },
       false, 1, {"Not a regular file: \"" }, 1},
      {"CommandSingleFifo",
       [](const Folders& f) {
         return std::vector<std::string>{"annonymise", (f.in / "fifo.dcm").string(), f.watch.string(),
                                         "--no-run-gui"};
       },
       false, 0, {"Invalid path"}, 1},
      {"CommandListFileThatIsAFifo",
       [](const Folders& f) {
         return std::vector<std::string>{"annonymise", (f.in / "fifo.dcm").string(), f.watch.string(),
                                         "--file-list", "--no-run-gui"};
       },
       false, 0, {"Invalid path"}, 1},
      {"WindowInputFolder",
       [](const Folders& f) {
         return std::vector<std::string>{"--input-dir", f.in.string(), "--output-dir", f.watch.string(),
                                         "--silent-fail", "--no-clear-files-on-close"};
       },
       true, 2, {"sub/x.dcm (a FIFO)", "fifo.dcm (a FIFO)", "zero.dcm (a character device)"}},
      // Only the watch folder holds a FIFO, and it is not emptied at start.
      {"WindowWatchFolder",
       [](const Folders& f) {
         fs::create_directories(f.in.parent_path() / "plain");
         fs::copy_file(f.in / "a.dcm", f.in.parent_path() / "plain" / "a.dcm");
         make_fifo(f.watch / "IMG_fifo.dcm");
         return std::vector<std::string>{"--input-dir", (f.in.parent_path() / "plain").string(),
                                         "--output-dir", f.watch.string(), "--silent-fail",
                                         "--no-clear-files", "--no-clear-files-on-close"};
       },
       true, 1, {"IMG_fifo.dcm (a FIFO)"}},
  };
  return cases;
}

class SpecialInput : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialInput, IsNeverOpenedAndTheRunEnds) {
  const SpecialCase& c = GetParam();
  if (c.window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display (xvfb-run)";
  TempDir tmp;
  const Folders f{tmp / "in", tmp / "watch", tmp / "home"};
  for (const auto& d : {f.in / "sub", f.watch, f.home}) fs::create_directories(d);
  testsupport::SyntheticImage a, b;
  b.pixel_seed = 7;
  b.instance_number = 2;
  testsupport::write_synthetic_dicom(f.in / "a.dcm", a);
  testsupport::write_synthetic_dicom(f.in / "sub" / "b.dcm", b);
  make_fifo(f.in / "fifo.dcm");
  make_fifo(f.in / "sub" / "x.dcm");
  fs::create_symlink("/dev/zero", f.in / "zero.dcm");
  const auto args = c.args(f);
  const fs::path output = tmp / "output.txt";

  // The window stays up after its pass: it is closed, as a user would,
  // once the list holds the copies (one "in map" line per listed file).
  std::atomic<bool> ended{false};
  std::thread closer;
  if (c.window)
    closer = std::thread([&] {
      while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string text = fs::exists(output) ? testsupport::read_bytes(output) : "";
        if (count_of(text, "in map\n") >= c.copies)
          std::system((std::string(X_CLOSE_WINDOW) + " Tovask >/dev/null 2>&1").c_str());
      }
    });
  Child child{VARNOX_FAULTS_PROGRAM, args, f.home};
  child.safety_net = std::chrono::seconds(60);
  const ChildResult result = run_child(child, output);
  ended = true;
  if (closer.joinable()) closer.join();

  const std::string text = testsupport::read_bytes(output);
  EXPECT_FALSE(result.hung) << "the run waited on a special file\n" << text;
  EXPECT_EQ(result.status, c.status) << text;
  EXPECT_EQ(copies_in(f.watch), c.copies) << text;
  for (const auto& part : c.output) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Every special file is still there, unopened and untouched.
  for (const auto& fifo : {f.in / "fifo.dcm", f.in / "sub" / "x.dcm"})
    EXPECT_TRUE(fs::is_fifo(fifo)) << fifo;
}

INSTANTIATE_TEST_SUITE_P(Faults, SpecialInput, ::testing::ValuesIn(special_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
