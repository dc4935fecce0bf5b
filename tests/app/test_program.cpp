// The program as a process: exit statuses, standard output and error, and
// the log file of each run.
#include "process.h"
#include "tests/support/hostile_dicom.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using apptest::run_process;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kProgram = VARNOX_PROGRAM;
// The runs share this folder and leave their files in it, so a test can't expect it to be empty
// and compares its contents before and after a run instead.
const fs::path kLogs = fs::path(VARNOX_TEST_HOME) / "logs";

// Window starts have no display here, so they fail instead of opening.
const apptest::ProcessOptions kNoDisplay{{}, false, {"DISPLAY", "WAYLAND_DISPLAY"}};

// The set is empty as long as the folder does not exist, as may be the case before the first run.
std::set<fs::path> log_files() {
  std::set<fs::path> files;
  if (fs::exists(kLogs))
    for (const auto& e : fs::directory_iterator(kLogs)) files.insert(e.path());
  return files;
}

// The log file that a run added.
struct RunWithLog {
  apptest::ProcessResult result;
  std::vector<std::string> log_lines;
  std::size_t new_log_files = 0;
};

// Finds the run's log by difference: the files present after the process has ended minus those
// present before it started. Another run of the program writing to the same folder in the meantime
// would be counted too, so the runs must follow one another.
RunWithLog run_logged(const std::vector<std::string>& args,
                      const apptest::ProcessOptions& options = kNoDisplay) {
  const auto before = log_files();
  RunWithLog run;
  run.result = run_process(kProgram, args, options);
  for (const auto& file : log_files()) {
    if (before.count(file)) continue;
    ++run.new_log_files;
    std::ifstream in(file);
    // With more than one new file the lines are joined in path order; new_log_files tells a test
    // whether that happened.
    for (std::string line; std::getline(in, line);) run.log_lines.push_back(line);
  }
  return run;
}

// Counts overlapping matches too, because the search goes on one character after each hit: "aa" is
// found twice in "aaa", at 0 and at 1.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A missing folder counts as 0, so a test can expect "no copies" whether or not the output folder
// was made. Subfolders count as one entry each and are not searched.
std::size_t entries_in(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(Program, HelpExplainsEveryOption) {
  const auto main_help = run_process(kProgram, {"--help"});
  EXPECT_EQ(main_help.status, 0);
  for (const char* option : {"--input-dir", "--output-dir", "--silent-fail", "--no-silent-fail",
                             "--clear-files", "--no-clear-files", "--clear-files-on-close",
                             "--no-clear-files-on-close", "--dev", "--no-dev", "runGUI", "annonymise"})
    EXPECT_NE(main_help.out.find(option), std::string::npos) << option;
  const auto command_help = run_process(kProgram, {"annonymise", "--help"});
  EXPECT_EQ(command_help.status, 0);
  for (const char* option : {"PATH", "OUTPUT_DIR", "--run-gui", "--no-run-gui", "--file-list",
                             "--no-file-list", "--dev", "--no-dev"})
    EXPECT_NE(command_help.out.find(option), std::string::npos) << option;
  // Asking for help must not fall through to the default action, which would print this text.
  EXPECT_EQ(main_help.out.find("run gui"), std::string::npos);
}

TEST(Program, RejectedCommandLineEndsWithTheParsersMessageAndDoesNothing) {
  TempDir dir;
  // The input is a good file, so that where a case names it, only the command line can be the
  // reason for the failure.
  testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
  const std::string in = (dir / "in").string(), out = (dir / "out").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"annonymise"},
      {"annonymise", in},
      {"annonymise", in, out, "extra", "--no-run-gui"},
      {"annonymise", in, out, "--no-run-gui", "--run-gui=maybe"},
      {"annonymise", in, out, "--no-run-gui", "--input-dir", in},  // not an option of the command
      {"runGUI", "annonymise", in, out},
      {"unknownCommand"},
  };
  // All cases share one output path, so a folder made by one wrongly accepted case fails the later
  // cases as well; the first failing trace names the culprit.
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto r = run_process(kProgram, args, kNoDisplay);
    EXPECT_NE(r.status, 0);
    // This hint sets a rejection by the parser apart from a failure at run time, which would also
    // give a status other than 0.
    EXPECT_NE(r.err.find("Run with --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("run gui"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(Program, DefaultActionPrintsRunGuiOnceThenStartsTheWindow) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--no-clear-files", "--input-dir", (dir / "in").string(), "--output-dir", (dir / "out").string()},
      {"runGUI", "--silent-fail", "--input-dir", (dir / "in").string(), "--output-dir",
       (dir / "out").string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto r = run_process(kProgram, args, kNoDisplay);
    // Comparing the whole output, not searching in it, is what checks "once": a second "run gui"
    // or any other text would fail.
    EXPECT_EQ(r.out, "run gui\n");
    // Without a display the window start fails: the error and its trace go
    // to standard error and the status is 1.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Stack trace"), std::string::npos) << r.err;
  }
}

TEST(Program, AnnonymiseWithoutWindowWritesCopiesAndIgnoresDefaultActionOptions) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
  // The upper-case extension must be accepted as well, hence two copies, IMG_000.dcm and
  // IMG_001.dcm, from this folder.
  testsupport::write_synthetic_dicom(dir / "in" / "b.DCM");
  const std::string before = testsupport::read_bytes(dir / "in" / "a.dcm");
  // An option placed before the command belongs to the program itself. It is accepted here, but
  // the command takes its input from its own arguments, so the folder "elsewhere", which does not
  // exist, neither causes an error nor gets created.
  const auto run = run_logged({"--input-dir", (dir / "elsewhere").string(), "annonymise",
                               (dir / "in").string(), (dir / "out").string(), "--no-run-gui"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(fs::exists(dir / "out" / "IMG_000.dcm"));
  EXPECT_TRUE(fs::exists(dir / "out" / "IMG_001.dcm"));
  // Together with the two checks above this means that the folder holds the two copies and nothing
  // else.
  EXPECT_EQ(entries_in(dir / "out"), 2u);
  EXPECT_EQ(testsupport::read_bytes(dir / "in" / "a.dcm"), before);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(Program, EveryRunAddsOneLogFileThatStartsWithStarting) {
  const auto first = run_logged({"--help"});
  // The second run may start within the same second as the first and must still get a file of its
  // own, not append to the first one's.
  const auto second = run_logged({"--help"});
  for (const auto* run : {&first, &second}) {
    EXPECT_EQ(run->new_log_files, 1u);
    ASSERT_FALSE(run->log_lines.empty());
    EXPECT_NE(run->log_lines[0].find("[debug] Starting"), std::string::npos) << run->log_lines[0];
    // The default sink writes each record once; the console sink adds nothing.
    EXPECT_EQ(count(run->result.err, "Starting"), 1u) << run->result.err;
  }
}

TEST(Program, ErrorInsideAnnonymiseIsLoggedWithItsTraceAndEndsWithOne) {
  TempDir dir;
  testsupport::write_bytes(dir / "notes.dcm", "not a DICOM file\n");
  const auto run = run_logged({"annonymise", (dir / "notes.dcm").string(), (dir / "out").string(),
                               "--no-run-gui"});
  EXPECT_EQ(run.result.status, 1);
  std::size_t errors = 0;
  std::string all;
  for (const auto& line : run.log_lines) {
    // A record with a trace spans several lines, so the text checks below search the joined log,
    // while the count goes by the lines that carry the [error] mark.
    all += line + "\n";
    if (line.find("[error]") != std::string::npos) ++errors;
  }
  EXPECT_EQ(errors, 1u) << all;
  EXPECT_NE(all.find("annonymise"), std::string::npos);
  EXPECT_NE(all.find("fileops::NotDicomError"), std::string::npos) << all;
  EXPECT_NE(all.find("Stack trace"), std::string::npos) << all;
  EXPECT_FALSE(fs::exists(dir / "out" / "IMG_000.dcm"));
}

TEST(Program, HostileFilesEndAnnonymiseWithTheDamagedFileErrorNotACrash) {
  // A file that DCMTK's recursive parser would crash on, and a deflated one
  // that declares a 256 MiB value: each a damaged file, logged as such.
  TempDir dir;
  testsupport::write_nested_sequences(dir / "deep.dcm", 20000, {});
  // 256u << 20 is 268435456 bytes, that is 256 MiB.
  testsupport::write_deflated_large_value(dir / "bomb.dcm", 256u << 20);
  // The first entry spells out the pair type so that the compiler can deduce the list's element
  // type; the second can then do with plain braces. Each reason stops before the limit's number,
  // so changing a limit does not break the test.
  for (const auto& [name, reason] : {std::pair<std::string, std::string>{"deep.dcm", "sequences nested more than"},
                                     {"bomb.dcm", "the deflated data set inflates to more than"}}) {
    SCOPED_TRACE(name);
    const auto run = run_logged({"annonymise", (dir / name).string(), (dir / "out").string(), "--no-run-gui"});
    // A status of -1 stands for a process that did not end by itself, so this check tells a crash
    // from an ordinary failure.
    EXPECT_NE(run.result.status, -1) << "the program did not end by itself";
    std::string all;
    for (const auto& line : run.log_lines) all += line + "\n";
    EXPECT_NE(all.find("fileops::DamagedDicomError"), std::string::npos) << all;
    EXPECT_NE(all.find("Damaged DICOM file \"" + (dir / name).string() + "\": " + reason), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(dir / "out" / "IMG_000.dcm"));
  }
}

TEST(Program, InvalidPathIsPrintedWithoutAnErrorRecordAndEndsWithOne) {
  TempDir dir;
  const auto run = run_logged({"annonymise", (dir / "nothing").string(), (dir / "out").string(),
                               "--no-run-gui"});
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.out, "Invalid path\n");
  // The user's mistake is reported on standard output only; an [error] line here would mean that
  // it had been treated as a failure of the program.
  for (const auto& line : run.log_lines) EXPECT_EQ(line.find("[error]"), std::string::npos) << line;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// A script that calls the command without the window learns from the status
// whether every input was copied.
struct AnnonymiseStatusCase {
  // Also becomes the last part of the test's name, so it must be unique in the suite and use only
  // letters, digits and underscores.
  const char* name;
  // Writes the inputs into `dir` and gives the command's arguments after "annonymise".
  std::vector<std::string> (*scene)(const TempDir& dir);
  int status;
  std::size_t error_records;  // in the run's log file
  std::size_t copies;         // left in dir/out
};
// GoogleTest finds this overload by argument-dependent lookup and shows the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const AnnonymiseStatusCase& c, std::ostream* os) { *os << c.name; }

class AnnonymiseStatus : public testing::TestWithParam<AnnonymiseStatusCase> {};

TEST_P(AnnonymiseStatus, IsOneExactlyWhenTheCommandFailed) {
  TempDir dir;
  std::vector<std::string> args{"annonymise"};
  // The scene writes its files while this loop is set up, thus before the program starts, and its
  // arguments follow the command's name.
  for (const std::string& arg : GetParam().scene(dir)) args.push_back(arg);
  const auto run = run_logged(args);
  EXPECT_EQ(run.result.status, GetParam().status) << run.result.err;
  std::size_t errors = 0;
  // The comparison gives a bool, which adds 1 for a line with the mark and 0 for the others.
  for (const auto& line : run.log_lines) errors += line.find("[error]") != std::string::npos;
  EXPECT_EQ(errors, GetParam().error_records);
  // Looks in dir/out even where a case names another output: for "file/out" nothing is ever made
  // at dir/out, so the count is 0.
  EXPECT_EQ(entries_in(dir / "out"), GetParam().copies);
}

// Gives the command's arguments for names relative to the test's folder, with the window off so
// that the status reflects the copying.
std::vector<std::string> no_window(const TempDir& dir, const std::string& input,
                                   const std::string& output = "out") {
  return {(dir / input).string(), (dir / output).string(), "--no-run-gui"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnnonymiseStatus,
    testing::Values(
        AnnonymiseStatusCase{"folder", [](const TempDir& dir) {
                               testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
                               return no_window(dir, "in");
                             }, 0, 0, 1},
        AnnonymiseStatusCase{"list_file", [](const TempDir& dir) {
                               testsupport::write_synthetic_dicom(dir / "a.dcm");
                               // The list's only line has no newline at its end and must still be
                               // read as a path.
                               testsupport::write_bytes(dir / "list.txt", (dir / "a.dcm").string());
                               auto args = no_window(dir, "list.txt");
                               args.push_back("--file-list");
                               return args;
                             }, 0, 0, 1},
        AnnonymiseStatusCase{"output_folder_cannot_be_made", [](const TempDir& dir) {
                               testsupport::write_synthetic_dicom(dir / "a.dcm");
                               testsupport::write_bytes(dir / "file", "a file, not a folder");
                               // "file" is a plain file, so no folder can be created below it. The
                               // input itself is sound, which leaves the output as the only cause
                               // of the error.
                               return no_window(dir, "a.dcm", "file/out");
                             }, 1, 1, 0},
        AnnonymiseStatusCase{"folder_holding_no_dcm_file", [](const TempDir& dir) {
                               fs::create_directories(dir / "in");
                               // The folder is not empty, but nothing in it ends in .dcm, and
                               // finding no input must count as a failure, not as a success with
                               // zero copies.
                               testsupport::write_bytes(dir / "in" / "notes.txt", "no image");
                               return no_window(dir, "in");
                             }, 1, 1, 0},
        AnnonymiseStatusCase{"list_naming_a_missing_file_after_a_good_one", [](const TempDir& dir) {
                               testsupport::write_synthetic_dicom(dir / "a.dcm");
                               // The good file comes first, so its copy is already written when
                               // the missing one fails. The expected count of 1 says that this
                               // copy stays although the status is 1.
                               testsupport::write_bytes(dir / "list.txt", (dir / "a.dcm").string() +
                                                                          "\n" + (dir / "gone.dcm").string());
                               auto args = no_window(dir, "list.txt");
                               args.push_back("--file-list");
                               return args;
                             }, 1, 1, 1},
        // With the window on, the command keeps its status: here the window
        // cannot start (no display), the wrapper logs why, and the status is 0.
        AnnonymiseStatusCase{"window_that_cannot_start", [](const TempDir& dir) {
                               testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
                               // Without --no-run-gui the window is on, since that is the
                               // command's default.
                               return std::vector<std::string>{(dir / "in").string(),
                                                               (dir / "out").string()};
                             }, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, WorksWithoutStandardStreams) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
  // Starts from kNoDisplay so that the last run below, which asks for the window, still fails
  // instead of opening one.
  apptest::ProcessOptions options = kNoDisplay;
  options.close_std_streams = true;
  const auto run = run_logged({"annonymise", (dir / "in").string(), (dir / "out").string(),
                               "--no-run-gui"}, options);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_TRUE(fs::exists(dir / "out" / "IMG_000.dcm"));
  // With the standard streams closed, the log file is the only place left where the run's messages
  // can be seen.
  ASSERT_FALSE(run.log_lines.empty());
  EXPECT_NE(run.log_lines[0].find("Starting"), std::string::npos);
  // Printing "run gui" to a missing standard output succeeds; the window start then fails.
  EXPECT_EQ(run_process(kProgram, {}, options).status, 1);
}

TEST(Program, LogsFolderThatCannotBeCreatedEndsStartUpWithOne) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
  // This second build of the program has its logs folder below /dev/null. That is a device and not
  // a folder, so creating anything under it fails, even for root.
  const auto r = run_process(VARNOX_BADHOME_PROGRAM, {"annonymise", (dir / "in").string(),
                                                      (dir / "out").string(), "--no-run-gui"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot create the logs folder /dev/null/varnox/logs"), std::string::npos) << r.err;
  // The folder is needed before the first record, so start-up must end before "Starting" is logged
  // anywhere, and the valid input must stay unprocessed.
  EXPECT_EQ(r.err.find("Starting"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
