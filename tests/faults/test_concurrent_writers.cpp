// Two writers filling one folder at the same time, each a real process: two
// command-line runs, or a command-line run into a running window's watch
// folder. No copy may replace another: every input ends up as one whole,
// readable copy under a name of the rule, and both runs end as usual.
#include "fileops/dicom_dataset.h"
#include "tests/faults/child_process.h"
#include "tests/support/synthetic_dicom.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace faulttest;
using testsupport::count_lines;
using testsupport::eventually;
using testsupport::TempDir;

namespace {

constexpr int kFilesPerWriter = 300;

std::string pixel_bytes(const fs::path& file) {
  const auto bytes = fileops::DicomDataset::read(file).pixel_data_bytes();
  return std::string(bytes.begin(), bytes.end());
}

// `count` small images, each with pixels of its own (first_seed on), into
// `folder`; returns their pixel bytes.
std::vector<std::string> write_inputs(const fs::path& folder, int first_seed, int count) {
  fs::create_directories(folder);
  std::vector<std::string> pixels;
  for (int i = 0; i < count; ++i) {
    testsupport::SyntheticImage image;
    image.rows = image.columns = 64;  // long enough a write for the writers to meet
    image.pixel_seed = static_cast<std::uint16_t>(first_seed + i);  // pixel 0 differs
    image.instance_number = first_seed + i;
    const fs::path file = folder / ("in_" + std::to_string(i) + ".dcm");
    testsupport::write_synthetic_dicom(file, image);
    pixels.push_back(pixel_bytes(file));
  }
  return pixels;
}

bool holds_a_copy(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(folder / "IMG_000.dcm", ec);
}

enum class First { command_line, window };
void PrintTo(First first, std::ostream* out) {
  *out << (first == First::command_line ? "command line" : "window");
}

class ConcurrentWriters : public ::testing::TestWithParam<First> {};

TEST_P(ConcurrentWriters, EveryCopyIsKeptWholeUnderItsOwnName) {
  const First first = GetParam();
  if (first == First::window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display (xvfb-run)";
  TempDir tmp;
  const fs::path watch = tmp / "watch", home_a = tmp / "home_a", home_b = tmp / "home_b";
  fs::create_directories(watch);
  fs::create_directories(home_a);
  fs::create_directories(home_b);
  std::vector<std::string> inputs = write_inputs(tmp / "in_a", 0, kFilesPerWriter);
  const std::vector<std::string> inputs_b = write_inputs(tmp / "in_b", kFilesPerWriter, kFilesPerWriter);
  inputs.insert(inputs.end(), inputs_b.begin(), inputs_b.end());

  // Writer A: a command-line run, or a window whose first pass fills the
  // watch folder (kept at start and at close, to be looked at afterwards).
  std::vector<std::string> args_a{"annonymise", (tmp / "in_a").string(), watch.string(),
                                  "--no-run-gui"};
  if (first == First::window)
    args_a = {"--input-dir", (tmp / "in_a").string(), "--output-dir", watch.string(),
              "--no-clear-files", "--no-clear-files-on-close", "--silent-fail"};
  const pid_t a = start_child({VARNOX_FAULTS_PROGRAM, args_a, home_a}, tmp / "a.out");
  // A window takes a while to start: writer B starts once it writes, so that
  // the two surely overlap.
  if (first == First::window) {
    ASSERT_TRUE(eventually([&] { return holds_a_copy(watch); }));
  }
  const pid_t b = start_child({VARNOX_FAULTS_PROGRAM,
                               {"annonymise", (tmp / "in_b").string(), watch.string(), "--no-run-gui"},
                               home_b},
                              tmp / "b.out");
  const ChildResult result_b = wait_child(b);
  if (first == First::window) {
    // The pass ends with the list rebuild, which finds its own records cached.
    EXPECT_TRUE(eventually([&] {
      return count_lines(tmp / "a.out", "in map") >= static_cast<std::size_t>(kFilesPerWriter);
    })) << "the window's pass did not end";
    EXPECT_EQ(std::system((std::string(X_CLOSE_WINDOW) + " Tovask").c_str()), 0);
  }
  const ChildResult result_a = wait_child(a);

  EXPECT_FALSE(result_a.hung);
  EXPECT_FALSE(result_b.hung);
  EXPECT_EQ(result_a.status, 0) << testsupport::read_bytes(tmp / "a.out");
  EXPECT_EQ(result_b.status, 0) << testsupport::read_bytes(tmp / "b.out");

  // The watch folder holds IMG_000.dcm ... without a gap and nothing else
  // (no staged copy left behind); each copy is readable, and together they
  // hold every input's pixels once.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(watch)) names.insert(entry.path().filename().string());
  std::vector<std::string> missing_names;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%03zu.dcm", i);
    if (!names.erase(name)) missing_names.push_back(name);
  }
  EXPECT_EQ(missing_names.size(), 0u) << "first missing: " << (missing_names.empty() ? "" : missing_names.front());
  EXPECT_EQ(names, std::set<std::string>{}) << "names beside the copies";

  std::map<std::string, int> left;  // pixels -> inputs without a copy (negative: extra copies)
  for (const auto& pixels : inputs) ++left[pixels];
  int unreadable = 0;
  for (const auto& entry : fs::directory_iterator(watch)) {
    try {
      --left[pixel_bytes(entry.path())];
    } catch (const std::exception&) {
      ++unreadable;
    }
  }
  int lost = 0, extra = 0;
  for (const auto& [pixels, count] : left) (count > 0 ? lost : extra) += std::abs(count);
  EXPECT_EQ(unreadable, 0);
  EXPECT_EQ(lost, 0) << "inputs without a copy";
  EXPECT_EQ(extra, 0) << "copies doubled or foreign";
}

INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentWriters,
                         ::testing::Values(First::command_line, First::window),
                         [](const auto& info) {
                           return std::string(info.param == First::command_line
                                                  ? "TwoCommandLineRuns"
                                                  : "CommandLineRunIntoAWindowsWatchFolder");
                         });

}  // namespace
