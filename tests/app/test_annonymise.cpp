#include "app/annonymise_command.h"
#include "fileops/anonymize.h"

#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs annonymise without a window, with standard output captured.
struct CommandRun {
  std::optional<fs::path> result;
  std::string out;
  std::vector<testsupport::Record> errors;
  std::vector<testsupport::Record> records;
};

CommandRun annonymise(const fs::path& path, const fs::path& output_dir, bool file_list = false) {
  testsupport::LogCapture log;
  std::ostringstream captured;
  auto* old = std::cout.rdbuf(captured.rdbuf());
  CommandRun run;
  run.result = fileops::annonymise(path, output_dir, false, file_list, false);
  std::cout.rdbuf(old);
  run.out = captured.str();
  run.errors = log.records_at("error");
  run.records = log.records();
  return run;
}

class Annonymise : public ::testing::Test {
 protected:
  void SetUp() override { fileops::create_anonymizer(); }
  TempDir dir;
  fs::path dicom(const std::string& name, int instance = 1) {
    testsupport::SyntheticImage image;
    image.instance_number = instance;
    testsupport::write_synthetic_dicom(dir / name, image);
    return dir / name;
  }
};

TEST_F(Annonymise, FolderTakesTopLevelDcmFilesOfAnyCase) {
  dicom("in/a.dcm");
  dicom("in/B.DCM");
  dicom("in/c.Dcm");
  dicom("in/sub/deeper.dcm");
  testsupport::write_bytes(dir / "in" / "notes.txt", "x");
  const auto before = testsupport::read_bytes(dir / "in" / "a.dcm");

  const CommandRun run = annonymise(dir / "in", dir / "out" / "new");
  EXPECT_EQ(names_in(dir / "out" / "new"),
            (std::set<std::string>{"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm"}));
  EXPECT_EQ(run.result, dir / "out" / "new" / "IMG_002.dcm");
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(names_in(dir / "in"), (std::set<std::string>{"a.dcm", "B.DCM", "c.Dcm", "sub", "notes.txt"}));
  EXPECT_EQ(testsupport::read_bytes(dir / "in" / "a.dcm"), before);
}

TEST_F(Annonymise, FirstRecordIsTheArgumentMap) {
  dicom("in/a.dcm");
  const CommandRun run = annonymise(dir / "in", dir / "out");
  ASSERT_FALSE(run.records.empty());
  EXPECT_EQ(run.records[0].message, "{\"path\":\"" + (dir / "in").string() + "\",\"output_dir\":\"" +
                                        (dir / "out").string() +
                                        "\",\"run_gui\":false,\"file_list\":false,\"dev\":false}");
}

TEST_F(Annonymise, OutputIntoTheInputFolderDoesNotTakeNewFilesAsInputs) {
  dicom("in/a.dcm");
  dicom("in/b.dcm");
  const CommandRun run = annonymise(dir / "in", dir / "in");
  EXPECT_EQ(names_in(dir / "in"),
            (std::set<std::string>{"a.dcm", "b.dcm", "IMG_000.dcm", "IMG_001.dcm"}));
  EXPECT_TRUE(run.errors.empty());
}

TEST_F(Annonymise, FolderWinsOverFileList) {
  dicom("in/a.dcm");
  const CommandRun run = annonymise(dir / "in", dir / "out", /*file_list=*/true);
  EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"IMG_000.dcm"}));
}

TEST_F(Annonymise, SingleFile) {
  const fs::path file = dicom("a.dcm");
  fs::create_directories(dir / "out");
  testsupport::write_bytes(dir / "out" / "IMG_000.dcm", "taken");
  const CommandRun run = annonymise(file, dir / "out");
  EXPECT_EQ(run.result, dir / "out" / "IMG_001.dcm");
  EXPECT_EQ(testsupport::read_bytes(dir / "out" / "IMG_000.dcm"), "taken");
}

TEST_F(Annonymise, ListFileEntriesAreProcessedInOrder) {
  const fs::path a = dicom("a.dcm", 1), b = dicom("b.dcm", 2), c = dicom("c.dcm", 3);
  // Different line breaks, one at the end that adds no entry.
  testsupport::write_bytes(dir / "list.txt", a.string() + "\r\n" + b.string() + "\xE2\x80\xA8" +
                                                 c.string() + "\n");
  const CommandRun run = annonymise(dir / "list.txt", dir / "out", true);
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.result, dir / "out" / "IMG_002.dcm");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fileops::DicomDataset::read(dir / "out" / ("IMG_00" + std::to_string(i) + ".dcm"))
                  .value("InstanceNumber"),
              "00" + std::to_string(i + 1));
}

TEST_F(Annonymise, BlankLineInListFileEndsTheCommandThere) {
  const fs::path a = dicom("a.dcm"), c = dicom("c.dcm");
  testsupport::write_bytes(dir / "list.txt", a.string() + "\n\n" + c.string() + "\n");
  const CommandRun run = annonymise(dir / "list.txt", dir / "out", true);
  EXPECT_EQ(run.result, std::nullopt);
  EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"IMG_000.dcm"}));
  ASSERT_EQ(run.errors.size(), 1u);
}

TEST_F(Annonymise, ListLinesAreNotTrimmed) {
  const fs::path a = dicom("a.dcm");
  testsupport::write_bytes(dir / "list.txt", a.string() + " \n");
  const CommandRun run = annonymise(dir / "list.txt", dir / "out", true);
  EXPECT_EQ(run.result, std::nullopt);
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].message.find(a.string() + " "), std::string::npos);
}

TEST_F(Annonymise, NothingToDoEndsWithALoggedErrorAndNoOutput) {
  fs::create_directories(dir / "empty");
  testsupport::write_bytes(dir / "empty_list.txt", "");
  dicom("in/a.dcm");
  testsupport::write_bytes(dir / "a_file", "x");
  struct Case {
    const char* what;
    fs::path path, output;
    bool file_list;
  };
  const Case cases[] = {
      {"empty folder", dir / "empty", dir / "out1", false},
      {"empty list file", dir / "empty_list.txt", dir / "out2", true},
      {"output is a file", dir / "in", dir / "a_file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandRun run = annonymise(c.path, c.output, c.file_list);
    EXPECT_EQ(run.result, std::nullopt);
    EXPECT_EQ(run.errors.size(), 1u);
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_FALSE(fs::exists(dir / "out1"));
  EXPECT_FALSE(fs::exists(dir / "out2"));
  EXPECT_EQ(testsupport::read_bytes(dir / "a_file"), "x");
}

TEST_F(Annonymise, ErrorRecordNamesFunctionKindMessageAndTrace) {
  fs::create_directories(dir / "in");
  testsupport::write_bytes(dir / "in" / "bad.dcm", "not dicom at all");
  const CommandRun run = annonymise(dir / "in", dir / "out");
  ASSERT_EQ(run.errors.size(), 1u);
  const std::string& m = run.errors[0].message;
  EXPECT_NE(m.find("annonymise"), std::string::npos) << m;
  EXPECT_NE(m.find("fileops::NotDicomError"), std::string::npos) << m;
  EXPECT_NE(m.find((dir / "in" / "bad.dcm").string()), std::string::npos) << m;
  // The trace shows where the error was thrown.
  EXPECT_NE(m.find("where the error was thrown"), std::string::npos) << m;
  EXPECT_NE(m.find("fileops::DicomDataset::read"), std::string::npos) << m;
}

// A DICOMDIR indexes its file-set by byte offsets: a de-identified copy
// would point nowhere. The command refuses it like any file that is no image.
TEST_F(Annonymise, RefusesADicomDirectoryAndWritesNothing) {
  fs::create_directories(dir / "in");
  const fs::path index = dir / "in" / "index.dcm";
  fs::copy_file(testsupport::pydicom_file("dicomdirtests/DICOMDIR"), index);
  const std::string before = testsupport::read_bytes(index);

  const CommandRun run = annonymise(index, dir / "out");

  EXPECT_EQ(run.result, std::nullopt);
  ASSERT_EQ(run.errors.size(), 1u);
  const std::string& m = run.errors[0].message;
  EXPECT_NE(m.find("Not an image: \"" + index.string() + "\" is a DICOM directory (DICOMDIR)"),
            std::string::npos)
      << m;
  EXPECT_TRUE(names_in(dir / "out").empty());
  EXPECT_EQ(testsupport::read_bytes(index), before);
}

TEST_F(Annonymise, FolderSkipsHiddenNamesAndLeavesOutDevicesWithAWarning) {
  dicom("in/a.dcm");
  testsupport::write_bytes(dir / "in" / "._a.dcm", "macOS resource fork, not DICOM");
  testsupport::write_bytes(dir / "in" / ".dcm", "hidden");
  fs::create_symlink("/dev/null", dir / "in" / "null.dcm");
  const CommandRun run = annonymise(dir / "in", dir / "out");
  EXPECT_TRUE(run.errors.empty()) << run.errors.front().message;
  EXPECT_EQ(run.result, dir / "out" / "IMG_000.dcm");
  EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"IMG_000.dcm"}));
  std::vector<std::string> warnings;
  for (const auto& r : run.records)
    if (r.level == "warning") warnings.push_back(r.message);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Left out, not a regular file: " +
                                                (dir / "in" / "null.dcm").string() +
                                                " (a character device)"}));
}

TEST_F(Annonymise, ListFileNamingADeviceEndsWithAClearError) {
  const fs::path a = dicom("a.dcm");
  testsupport::write_bytes(dir / "list.txt", a.string() + "\n/dev/null\n");
  const CommandRun run = annonymise(dir / "list.txt", dir / "out", true);
  EXPECT_EQ(run.result, std::nullopt);
  EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"IMG_000.dcm"}));
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].message.find("Not a regular file: \"/dev/null\" (a character device)"),
            std::string::npos)
      << run.errors[0].message;
}

TEST_F(Annonymise, InvalidPathPrintsAndWritesNothing) {
  const CommandRun run = annonymise(dir / "nothing_here", dir / "out");
  EXPECT_EQ(run.out, "Invalid path\n");
  EXPECT_EQ(run.result, std::nullopt);
  EXPECT_TRUE(run.errors.empty());
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ListFileLines, SplitAtEveryLineBreakKeepingBlankLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
      {"a\vb\fc\x1c" "d\x1d" "e\x1e" "f", {"a", "b", "c", "d", "e", "f"}},
      {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}},
      {" a \n\tb", {" a ", "\tb"}},
      {"caf\xC3\xA9\xE2\x80\xA6", {"caf\xC3\xA9\xE2\x80\xA6"}},  // é and … are not breaks
      {"a\x85" "b", {"a\x85" "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(fileops::split_list_file_lines(c.text), c.lines);
  }
}

}  // namespace
