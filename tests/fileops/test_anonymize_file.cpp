/*
 * Runs real files through the anonymise calls in temporary folders and checks the copy, the
 * returned data set, the log and what is left on disk. One call is given the exact target path,
 * the other a folder in which it picks the name itself. Both work with an engine that the fixture
 * sets up beforehand and that is reached through a global accessor, so the tests share state
 * beyond their own folders. Failures are provoked with real files, and the folders are then read
 * back for leftovers.
 */
#include "fileops/anonymize.h"

#include "deid/engine.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

class AnonymizeFile : public ::testing::Test {
 protected:
  void SetUp() override { fileops::create_anonymizer(); }
};

TEST_F(AnonymizeFile, WritesTheCopyCreatingFoldersAndLeavesTheInputAlone) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "in" / "a.dcm");
  const std::string before = testsupport::read_bytes(dir / "in" / "a.dcm");
  const fs::path target = dir / "out" / "deep" / "IMG_000.dcm";

  // The capture has to exist before the call, because the test expects the call's own message as
  // the first record.
  testsupport::LogCapture log;
  auto [dataset, path] = fileops::anonymize_file(dir / "in" / "a.dcm", target);

  EXPECT_EQ(path, target);
  EXPECT_EQ(testsupport::read_bytes(dir / "in" / "a.dcm"), before);
  ASSERT_TRUE(fs::is_regular_file(target));
  // The returned data set is the one saved, and stays readable.
  const auto saved = fileops::DicomDataset::read(target);
  EXPECT_EQ(dataset.pixel_data_bytes(), saved.pixel_data_bytes());
  EXPECT_EQ(dataset.value("SeriesInstanceUID"), saved.value("SeriesInstanceUID"));
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].message, "Annonymise file, in=" + (dir / "in" / "a.dcm").string() +
                                    ", out=" + target.string());
}

TEST_F(AnonymizeFile, ErrorsReachTheCallerAndWriteNothing) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "a.dcm");
  testsupport::write_bytes(dir / "text.dcm", "hello");
  // A regular file in the parent's place makes creating the folder fail even for root, which
  // permission bits would not.
  testsupport::write_bytes(dir / "blocker", "a file where a folder should be");
  EXPECT_THROW(fileops::anonymize_file(dir / "none.dcm", dir / "o1" / "IMG_000.dcm"),
               fileops::FileNotFoundError);
  EXPECT_THROW(fileops::anonymize_file(dir / "text.dcm", dir / "o2" / "IMG_000.dcm"),
               fileops::NotDicomError);
  EXPECT_THROW(fileops::anonymize_file(dir / "a.dcm", dir / "blocker" / "IMG_000.dcm"),
               fs::filesystem_error);
  // Each failing input has its own output folder, so a leftover points to the call that made it.
  // Only the copy is ruled out; the folder itself may exist.
  EXPECT_FALSE(fs::exists(dir / "o1" / "IMG_000.dcm"));
  EXPECT_FALSE(fs::exists(dir / "o2" / "IMG_000.dcm"));
  EXPECT_EQ(testsupport::read_bytes(dir / "blocker"), "a file where a folder should be");
}

TEST_F(AnonymizeFile, ReplacingTheEngineGivesAFreshOne) {
  // Only the address is kept. The old engine may be gone after the replacement, so the pointer is
  // compared and not dereferenced.
  const deid::Engine* first = &fileops::anonymizer();
  fileops::replace_anonymizer();
  EXPECT_NE(&fileops::anonymizer(), first);
}

// What a folder holds, every entry (hidden ones too) with its bytes.
std::map<std::string, std::string> folder_content(const fs::path& folder) {
  std::map<std::string, std::string> content;
  // The listing order is unspecified; the map sorts by name, so two results compare directly.
  // Subfolders are not entered.
  for (const auto& entry : fs::directory_iterator(folder))
    content[entry.path().filename().string()] =
        entry.is_regular_file() ? testsupport::read_bytes(entry.path()) : "(folder)";
  return content;
}

TEST_F(AnonymizeFile, NeverReplacesAFile) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "a.dcm");
  fs::create_directory(dir / "out");
  testsupport::write_bytes(dir / "out" / "IMG_000.dcm", "someone else's copy");
  try {
    fileops::anonymize_file(dir / "a.dcm", dir / "out" / "IMG_000.dcm");
    // Without this line a call that returns normally would pass, since the check on the error code
    // sits in the handler.
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
  }
  // No half-made or staged copy stays behind either.
  EXPECT_EQ(folder_content(dir / "out"),
            (std::map<std::string, std::string>{{"IMG_000.dcm", "someone else's copy"}}));
}

TEST_F(AnonymizeFile, IntoAFolderTakesTheFirstFreeNameAndLeavesNothingElse) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "a.dcm");
  testsupport::write_bytes(dir / "text.dcm", "hello");
  fs::create_directory(dir / "out");
  testsupport::write_bytes(dir / "out" / "IMG_000.dcm", "someone else's copy");

  testsupport::LogCapture log;
  auto [dataset, path] = fileops::anonymize_file_into(dir / "a.dcm", dir / "out");
  // IMG_000.dcm is taken, so the first free number is 1.
  EXPECT_EQ(path, dir / "out" / "IMG_001.dcm");
  EXPECT_EQ(fileops::DicomDataset::read(path).pixel_data_bytes(), dataset.pixel_data_bytes());
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].message,
            "Annonymise file, in=" + (dir / "a.dcm").string() + ", out=" + path.string());
  // Names 000 and 001 are now in use, so anything this failed call left would show up as an
  // additional entry below.
  EXPECT_THROW(fileops::anonymize_file_into(dir / "text.dcm", dir / "out"), fileops::NotDicomError);

  auto content = folder_content(dir / "out");
  // A missing entry would be inserted here as an empty string and fail the comparison.
  EXPECT_EQ(content["IMG_000.dcm"], "someone else's copy");
  content.erase("IMG_000.dcm");
  content.erase("IMG_001.dcm");
  EXPECT_EQ(content, (std::map<std::string, std::string>{}));
}

}  // namespace
