/*
 * Checks that the next output path is the first free name in the series IMG_000.dcm, IMG_001.dcm
 * and so on. Each test starts from a fresh temporary folder, asks for the next path and compares
 * the answer. A file, a folder or a link to nothing takes its name, while a missing folder counts
 * as empty. A folder that cannot be examined must give an error.
 */
#include "fileops/anonymize.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <cstdio>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string name(int counter) {
  char text[32];
  // Three is the least width, not a limit: 7 gives IMG_007.dcm and 1000 gives IMG_1000.dcm.
  std::snprintf(text, sizeof text, "IMG_%03d.dcm", counter);
  return text;
}

struct NamingCase {
  std::string what;
  std::vector<std::string> files;    // present before
  std::vector<std::string> folders;  // present before
  std::string expected;
};

TEST(OutputNaming, FirstFreeNameIsTaken) {
  const std::vector<NamingCase> cases = {
      {"empty folder", {}, {}, "IMG_000.dcm"},
      {"a gap", {"IMG_000.dcm", "IMG_002.dcm"}, {}, "IMG_001.dcm"},
      {"a folder takes the name", {}, {"IMG_000.dcm"}, "IMG_001.dcm"},
      {"other names do not count", {"img_000.dcm", "IMG_0.dcm", "IMG_000.DCM", "x.dcm"}, {}, "IMG_000.dcm"},
      {"extra zero padding is another name", {"IMG_0000.dcm", "IMG_0001.dcm"}, {}, "IMG_000.dcm"},
      {"names that are almost counters", {"IMG_00a.dcm", "IMG_-01.dcm", "IMG_000.dcm.bak"}, {}, "IMG_000.dcm"},
      {"later names do not fill the first", {"IMG_001.dcm", "IMG_002.dcm"}, {}, "IMG_000.dcm"},
      {"a huge counter is just a name", {"IMG_000.dcm", "IMG_99999999999.dcm"}, {}, "IMG_001.dcm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& f : c.files) testsupport::write_bytes(dir / f, "x");
    for (const auto& f : c.folders) fs::create_directory(dir / f);
    EXPECT_EQ(fileops::next_output_path(dir.path()), dir / c.expected);
  }
}

TEST(OutputNaming, ThousandthFileGetsFourDigits) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) testsupport::write_bytes(dir / name(i), "");
  EXPECT_EQ(fileops::next_output_path(dir.path()), dir / "IMG_1000.dcm");
}

TEST(OutputNaming, DanglingLinkTakesTheName) {
  TempDir dir;
  // The link's target is never created, so a check that follows links would report the name as
  // free.
  fs::create_symlink(dir / "gone", dir / "IMG_000.dcm");
  EXPECT_EQ(fileops::next_output_path(dir.path()), dir / "IMG_001.dcm");
}

TEST(OutputNaming, MissingFolderCountsAsEmpty) {
  TempDir dir;
  EXPECT_EQ(fileops::next_output_path(dir / "a" / "b"), dir / "a" / "b" / "IMG_000.dcm");
  // Asking for a name must not create the folder or its parent.
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(OutputNaming, NameThatCannotBeTestedIsAnErrorNotAnEndlessSearch) {
  // A folder name longer than the file system allows makes every test of a
  // candidate fail; the search must stop with that error.
  TempDir dir;
  EXPECT_THROW(fileops::next_output_path(dir / std::string(300, 'a')), fs::filesystem_error);
}

}  // namespace
