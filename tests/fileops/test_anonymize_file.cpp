/*
 * Checks anonymize_file() on its own: one input path and one target path go in, the saved data set
 * and its path come out. Unlike annonymise(), it passes errors on as exceptions, so the failure
 * cases name the expected types. The last test covers swapping the shared engine that anonymizer()
 * returns.
 */
#include "fileops/anonymize.h"

#include "deid/engine.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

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

  testsupport::LogCapture log;
  // The capture starts just before the call, so records[0] below is the first thing the call logs.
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

// The first two cases fail on the input, the third on the output: a.dcm is readable, but its
// target folder would have to replace a regular file. Only the target files are checked for
// absence, not the folders o1 and o2.
TEST_F(AnonymizeFile, ErrorsReachTheCallerAndWriteNothing) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "a.dcm");
  testsupport::write_bytes(dir / "text.dcm", "hello");
  testsupport::write_bytes(dir / "blocker", "a file where a folder should be");
  EXPECT_THROW(fileops::anonymize_file(dir / "none.dcm", dir / "o1" / "IMG_000.dcm"),
               fileops::FileNotFoundError);
  EXPECT_THROW(fileops::anonymize_file(dir / "text.dcm", dir / "o2" / "IMG_000.dcm"),
               fileops::NotDicomError);
  EXPECT_THROW(fileops::anonymize_file(dir / "a.dcm", dir / "blocker" / "IMG_000.dcm"),
               fs::filesystem_error);
  EXPECT_FALSE(fs::exists(dir / "o1" / "IMG_000.dcm"));
  EXPECT_FALSE(fs::exists(dir / "o2" / "IMG_000.dcm"));
  EXPECT_EQ(testsupport::read_bytes(dir / "blocker"), "a file where a folder should be");
}

TEST_F(AnonymizeFile, ReplacingTheEngineGivesAFreshOne) {
  // Only the address is kept and compared, never followed, since the old engine may be gone after
  // the replacement.
  const deid::Engine* first = &fileops::anonymizer();
  fileops::replace_anonymizer();
  EXPECT_NE(&fileops::anonymizer(), first);
}

}  // namespace
