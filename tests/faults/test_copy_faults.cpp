// Faults while copies are written, through the command line and through the
// window's anonymise pass: the run ends with a logged error, every copy left
// in the watch folder is whole, and the input folder is byte-identical.
#include "fileops/dicom_dataset.h"
#include "tests/faults/child_process.h"
#include "tests/faults/scratch_mount.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>

namespace fs = std::filesystem;
using namespace faulttest;
using testsupport::TempDir;

namespace {

enum class Mode { command_line, window };

struct Scene {
  fs::path input, watch, home;
  bool as_nobody = false;
  std::unique_ptr<ScratchMount> mount{};
  std::function<void()> undo{};  // gives the test back what the fault took (permissions)
};

struct FaultCase {
  std::string name;
  bool needs_root;
  int min_copies, max_copies;  // of the three inputs
  std::function<void(Scene&)> apply;
};

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      // Two copies fit; the third fills the disk halfway through its write.
      {"DiskFillsUpDuringTheThirdCopy", true, 2, 2,
       [](Scene& s) { s.mount = std::make_unique<ScratchMount>(s.watch, "size=1200k"); }},
      {"ReadOnlyWatchFolder", false, 0, 0,
       [](Scene& s) {
         if (running_as_root()) {
           s.mount = std::make_unique<ScratchMount>(s.watch, "size=16m");
           s.mount->remount("ro");
         } else {
           fs::create_directories(s.watch);
           fs::permissions(s.watch, fs::perms::owner_read | fs::perms::owner_exec);
           s.undo = [w = s.watch] { fs::permissions(w, fs::perms::owner_all); };
         }
       }},
      {"WatchFolderCannotBeMade", false, 0, 0,
       [](Scene& s) {
         testsupport::write_bytes(s.watch.parent_path() / "blocker", "a file, not a folder");
         s.watch = s.watch.parent_path() / "blocker" / "watch";
       }},
      {"InputFileUnreadable", false, 0, 2,
       [](Scene& s) {
         fs::permissions(s.input / "b.dcm", fs::perms::none);
         s.as_nobody = running_as_root();  // root reads any file
         s.undo = [f = s.input / "b.dcm"] {
           fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
         };
       }},
      // Listed, then gone by the time it is read: a name whose file is gone.
      {"InputFileVanishedAfterTheListing", false, 0, 3,
       [](Scene& s) { fs::create_symlink(s.input / "moved-away.dcm", s.input / "d.dcm"); }},
  };
  return cases;
}

// The regular files below a folder with their bytes (links are the faults' own).
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_symlink() && entry.is_regular_file())
      files[entry.path()] = testsupport::read_bytes(entry.path());
  return files;
}

// Names of the files that are new, gone or changed.
std::vector<std::string> changed_files(const std::map<fs::path, std::string>& before,
                                       const std::map<fs::path, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    if (it == after.end() || it->second != bytes) changed.push_back(path.filename().string());
  }
  for (const auto& [path, bytes] : after)
    if (!before.count(path)) changed.push_back(path.filename().string());
  return changed;
}

// The log file of the run that was given `marker` (a path of this test only).
std::optional<std::string> log_of_run(const std::string& marker) {
  const fs::path logs = fs::path(VARNOX_FAULTS_HOME) / "logs";
  if (!fs::is_directory(logs)) return std::nullopt;
  for (const auto& entry : fs::directory_iterator(logs)) {
    std::string text = testsupport::read_bytes(entry.path());
    if (text.find(marker) != std::string::npos) return text;
  }
  return std::nullopt;
}

std::string pixel_bytes(const fs::path& file) {
  const auto bytes = fileops::DicomDataset::read(file).pixel_data_bytes();
  return std::string(bytes.begin(), bytes.end());
}

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(Mode mode, std::ostream* out) {
  *out << (mode == Mode::command_line ? "command line" : "anonymise pass");
}

class CopyFault : public ::testing::TestWithParam<std::tuple<Mode, FaultCase>> {};

TEST_P(CopyFault, EndsWithAnErrorAndLosesNothing) {
  const auto& [mode, fault] = GetParam();
  if (fault.needs_root && !running_as_root()) GTEST_SKIP() << "mounting a tmpfs needs root";
  if (mode == Mode::window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display (xvfb-run)";

  TempDir tmp;
  fs::permissions(tmp.path(), fs::perms::all);  // the unprivileged child reaches its folders
  Scene scene{tmp / "in", tmp / "watch", tmp / "home"};
  fs::create_directories(scene.input);
  fs::create_directories(scene.home);
  fs::permissions(scene.home, fs::perms::all);
  const char* names[] = {"a.dcm", "b.dcm", "c.dcm"};
  std::vector<std::string> input_pixels;
  for (int i = 0; i < 3; ++i) {
    testsupport::SyntheticImage image;
    image.rows = image.columns = 512;  // 512 KB of samples: the disk fills mid-copy
    image.pixel_seed = static_cast<std::uint16_t>(1000 * (i + 1));
    image.instance_number = i + 1;
    testsupport::write_synthetic_dicom(scene.input / names[i], image);
    input_pixels.push_back(pixel_bytes(scene.input / names[i]));
  }
  const auto before = snapshot(scene.input);
  fault.apply(scene);
  if (scene.as_nobody) {
    const fs::path logs = fs::path(VARNOX_FAULTS_HOME) / "logs";
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::all | fs::perms::sticky_bit);
  }

  std::vector<std::string> args{"annonymise", scene.input.string(), scene.watch.string()};
  if (mode == Mode::command_line) args.push_back("--no-run-gui");
  const ChildResult result = run_child({VARNOX_FAULTS_PROGRAM, args, scene.home, scene.as_nobody},
                                       tmp / "output.txt");
  if (scene.undo) scene.undo();

  EXPECT_FALSE(result.hung) << "the run did not end by itself";
  // Without the window a failed command ends with 1; the window's run keeps 0.
  EXPECT_EQ(result.status, mode == Mode::command_line ? 1 : 0)
      << testsupport::read_bytes(tmp / "output.txt");
  const auto log = log_of_run(scene.input.string());
  ASSERT_TRUE(log) << "no log file names " << scene.input;
  EXPECT_NE(log->find("] [error] "), std::string::npos) << *log;

  // Every copy left behind is whole: named by the rule, readable, all its pixels.
  int copies = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scene.watch, ec)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::regex_match(name, std::regex("IMG_[0-9]{3}\\.dcm")));
    std::string pixels;
    EXPECT_NO_THROW(pixels = pixel_bytes(entry.path()));
    EXPECT_NE(std::find(input_pixels.begin(), input_pixels.end(), pixels), input_pixels.end())
        << "a truncated or foreign copy";
    ++copies;
  }
  EXPECT_GE(copies, fault.min_copies);
  EXPECT_LE(copies, fault.max_copies);
  EXPECT_EQ(changed_files(before, snapshot(scene.input)), std::vector<std::string>{})
      << "the input folder changed";
}

std::string case_name(const ::testing::TestParamInfo<CopyFault::ParamType>& info) {
  const auto& [mode, fault] = info.param;
  return (mode == Mode::command_line ? "CommandLine_" : "AnonymisePass_") + fault.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyFault,
                         ::testing::Combine(::testing::Values(Mode::command_line, Mode::window),
                                            ::testing::ValuesIn(fault_cases())),
                         case_name);

}  // namespace
