// The two passes of reorder and re-anonymise on real folders: new names in
// display order, and after every failure each file is either back in the
// watch folder or waiting in the staging folder.
#include "fileops/anonymize.h"
#include "fileops/dicom_dataset.h"
#include "tests/operations/other_volume.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"
#include "ui/operations_staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::read_bytes;
using testsupport::write_bytes;

// Every file directly in a folder: name -> content.
std::map<std::string, std::string> contents(const fs::path& folder) {
  // Keyed and sorted by name, because directory_iterator gives no fixed order; two results are
  // equal exactly when names and bytes both agree.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out[entry.path().filename().string()] = read_bytes(entry.path());
  return out;
}

// Both folders lie under one TempDir, so files can be renamed between them; the tests that need a
// second volume bring their own folder.
class Staging : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(watch);
    fs::create_directories(temp);
  }
  // Files in the watch folder whose content is their own first name.
  std::vector<fs::path> listed(const std::vector<std::string>& names) {
    // The result keeps the order of `names`, which stands for the display order. The content goes
    // along with a moved file, so "content of IMG_005.dcm" found under IMG_001.dcm tells which row
    // landed there.
    std::vector<fs::path> out;
    for (const std::string& name : names) {
      write_bytes(watch / name, "content of " + name);
      out.push_back(watch / name);
    }
    return out;
  }

  // Whether the log tells where the files that an error left behind wait.
  static bool says_waiting(const testsupport::LogCapture& log, const std::vector<fs::path>& staged) {
    // The paths are joined with ", " and the whole message must match, so a missing file, an extra
    // one or another order makes this false.
    std::string names;
    for (const fs::path& file : staged) names += (names.empty() ? "" : ", ") + file.string();
    // A warning: the user has to fetch these files.
    for (const auto& record : log.records_at("warning"))
      if (record.message == "Files waiting outside the watch folder: " + names) return true;
    return false;
  }

  // Must stay above the two paths: members are initialised in declaration order, and both are
  // built from it.
  testsupport::TempDir tmp;
  fs::path watch = tmp / "watch";
  fs::path temp = tmp / "temp";
};

// `name` becomes the suffix of the test's name, so it has to be unique and made of letters, digits
// and underscores. The position of a file in `display_order` is the number it gets.
struct ReorderCase {
  const char* name;
  std::vector<std::string> display_order;
};

class Reorder : public Staging, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(Reorder, NumbersFilesInDisplayOrder) {
  const auto& order = GetParam().display_order;
  const auto files = listed(order);
  const fs::path staging = ui::make_staging_folder(temp);
  // The inner call moves the files to staging and returns the moves still to do; carry_out then
  // does them. With the watch folder cleared of listed files first, no row can run into the old
  // name of another.
  ui::carry_out(ui::stage_in_order(files, staging, watch));

  // Worked from positions, not old names: in "gaps_close" IMG_005.dcm is at position 1, so
  // IMG_001.dcm must hold "content of IMG_005.dcm".
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < order.size(); ++i)
    expected[fileops::output_name(i)] = "content of " + order[i];
  EXPECT_EQ(contents(watch), expected);
  // is_empty throws for a path that does not exist, so this also requires the staging folder
  // itself to be still there.
  EXPECT_TRUE(fs::is_empty(staging));
}

// 1001 names give positions 0 to 1000, and the last is the first to need four digits.
std::vector<std::string> many_names(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("scan_" + std::to_string(i) + ".dcm");
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Reorder,
    ::testing::Values(
        ReorderCase{"gaps_close", {"IMG_000.dcm", "IMG_005.dcm", "IMG_007.dcm"}},
        // After a sort: a file may take the name another one had before.
        ReorderCase{"sorted_backwards", {"IMG_002.dcm", "IMG_001.dcm", "IMG_000.dcm"}},
        ReorderCase{"names_already_right", {"IMG_000.dcm", "IMG_001.dcm"}},
        ReorderCase{"empty_list", {}},
        ReorderCase{"four_digit_counter", many_names(1001)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReorderName, HasAtLeastThreeDigits) {
  EXPECT_EQ(fileops::output_name(0), "IMG_000.dcm");
  EXPECT_EQ(fileops::output_name(42), "IMG_042.dcm");
  EXPECT_EQ(fileops::output_name(999), "IMG_999.dcm");
  EXPECT_EQ(fileops::output_name(1000), "IMG_1000.dcm");
}

TEST_F(Staging, EachReorderStagesInANewFolderOfItsOwn) {
  // A file that another program (or a failed reorder) left in the
  // temporary folder under a staging name is never touched.
  write_bytes(temp / "IMG_000.dcm", "someone else's file");
  const fs::path first = ui::make_staging_folder(temp);
  const fs::path second = ui::make_staging_folder(temp);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), temp);
  EXPECT_TRUE(fs::is_empty(first));

  // The staged file is also called IMG_000.dcm, but inside `first`, so it does not meet the one
  // directly in the temporary folder.
  ui::carry_out(ui::stage_in_order(listed({"IMG_004.dcm"}), first, watch));
  EXPECT_EQ(read_bytes(temp / "IMG_000.dcm"), "someone else's file");
  EXPECT_EQ(read_bytes(watch / "IMG_000.dcm"), "content of IMG_004.dcm");
}

TEST_F(Staging, ReorderOfAGoneFileStopsWithTheEarlierOnesStaged) {
  auto files = listed({"IMG_003.dcm", "IMG_004.dcm", "IMG_006.dcm"});
  // The list still names this file, as when another program deletes it after the list was built.
  fs::remove(files[1]);
  const fs::path staging = ui::make_staging_folder(temp);
  const testsupport::LogCapture log;
  // The throw means that no plan comes back, so the warning is what tells where row 0 went. Row 2
  // was not reached and keeps its old name.
  EXPECT_THROW(ui::stage_in_order(files, staging, watch), fs::filesystem_error);
  EXPECT_TRUE(says_waiting(log, {staging / "IMG_000.dcm"}));
  EXPECT_EQ(contents(staging),
            (std::map<std::string, std::string>{{"IMG_000.dcm", "content of IMG_003.dcm"}}));
  EXPECT_EQ(contents(watch),
            (std::map<std::string, std::string>{{"IMG_006.dcm", "content of IMG_006.dcm"}}));
}

TEST_F(Staging, FinalNameTakenByAnUnlistedFileLosesNothing) {
  // IMG_000.dcm is in the watch folder but not in the list.
  write_bytes(watch / "IMG_000.dcm", "unlisted file");
  const auto files = listed({"IMG_003.dcm", "IMG_004.dcm"});
  const fs::path staging = ui::make_staging_folder(temp);
  // The first pass does not object to the taken final name; the clash comes up in carry_out.
  const ui::MovePlan plan = ui::stage_in_order(files, staging, watch);
  try {
    ui::carry_out(plan);
    FAIL() << "an existing file was replaced";
  } catch (const fs::filesystem_error& error) {
    // Two error_code values are equal only if their categories match too, so the error has to
    // carry the generic category; the same number in the system category would fail here.
    EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_exists));
  }
  EXPECT_EQ(contents(watch),
            (std::map<std::string, std::string>{{"IMG_000.dcm", "unlisted file"}}));
  EXPECT_EQ(contents(staging), (std::map<std::string, std::string>{
                                   {"IMG_000.dcm", "content of IMG_003.dcm"},
                                   {"IMG_001.dcm", "content of IMG_004.dcm"}}));
}

TEST_F(Staging, SecondPassStopsAtTheTakenNameAndKeepsTheRestStaged) {
  const auto files = listed({"IMG_007.dcm", "IMG_008.dcm", "IMG_009.dcm"});
  write_bytes(watch / "IMG_001.dcm", "unlisted file");
  const fs::path staging = ui::make_staging_folder(temp);
  const testsupport::LogCapture log;
  EXPECT_THROW(ui::carry_out(ui::stage_in_order(files, staging, watch)), fs::filesystem_error);
  // Row 0 has already reached its final name and is not listed. Row 2 is, although IMG_002.dcm is
  // free: the pass ends at the first clash instead of skipping it.
  EXPECT_TRUE(says_waiting(log, {staging / "IMG_001.dcm", staging / "IMG_002.dcm"}));
  EXPECT_EQ(contents(watch), (std::map<std::string, std::string>{
                                 {"IMG_000.dcm", "content of IMG_007.dcm"},
                                 {"IMG_001.dcm", "unlisted file"}}));
  EXPECT_EQ(contents(staging), (std::map<std::string, std::string>{
                                   {"IMG_001.dcm", "content of IMG_008.dcm"},
                                   {"IMG_002.dcm", "content of IMG_009.dcm"}}));
}

class Reanonymise : public Staging {
 protected:
  // Runs once before the first test of the suite, not before each test.
  static void SetUpTestSuite() { fileops::create_anonymizer(); }
  // Writes real DICOM, since re-anonymising stops at plain text such as listed() writes. The seed
  // sets the pixels, by which a test can recognise a file after its name has changed.
  fs::path dicom(const std::string& name, std::uint16_t seed) {
    testsupport::SyntheticImage image;
    image.pixel_seed = seed;
    image.instance_number = seed;
    testsupport::write_synthetic_dicom(watch / name, image);
    return watch / name;
  }
};

TEST_F(Reanonymise, StagesUnderFirstFreeNamesOfTheTemporaryFolder) {
  write_bytes(temp / "IMG_000.dcm", "someone else's file");
  const std::vector<fs::path> files = {dicom("IMG_004.dcm", 4), dicom("IMG_002.dcm", 2)};
  const auto pixels_of = [](const fs::path& file) {
    return fileops::DicomDataset::read(file).pixel_data_bytes();
  };
  // Read before staging, which removes the sources from the watch folder.
  const auto first_pixels = pixels_of(files[0]);
  const auto second_pixels = pixels_of(files[1]);

  const ui::MovePlan plan = ui::stage_reanonymised(files, temp, watch);
  ASSERT_EQ(plan.size(), 2u);
  // IMG_000.dcm is taken in the temporary folder, so numbering starts at 1, and the final name
  // repeats the staged one: the watch folder gets no IMG_000.dcm although that name is free there.
  EXPECT_EQ(plan[0], std::make_pair(temp / "IMG_001.dcm", watch / "IMG_001.dcm"));
  EXPECT_EQ(plan[1], std::make_pair(temp / "IMG_002.dcm", watch / "IMG_002.dcm"));
  EXPECT_TRUE(fs::is_empty(watch));  // every listed file has left before the first comes back

  ui::carry_out(plan);
  EXPECT_EQ(pixels_of(watch / "IMG_001.dcm"), first_pixels);
  EXPECT_EQ(pixels_of(watch / "IMG_002.dcm"), second_pixels);
  EXPECT_EQ(contents(temp),
            (std::map<std::string, std::string>{{"IMG_000.dcm", "someone else's file"}}));
}

TEST_F(Reanonymise, UnreadableRowStopsWithLaterRowsUntouched) {
  const fs::path first = dicom("IMG_000.dcm", 1);
  write_bytes(watch / "IMG_001.dcm", "not a DICOM file");
  const fs::path third = dicom("IMG_002.dcm", 3);
  const std::string third_bytes = read_bytes(third);

  const testsupport::LogCapture log;
  // filesystem_error derives from runtime_error, so this accepts a failure of either kind.
  EXPECT_THROW(ui::stage_reanonymised({first, watch / "IMG_001.dcm", third}, temp, watch),
               std::runtime_error);
  EXPECT_TRUE(says_waiting(log, {temp / "IMG_000.dcm"}));
  EXPECT_FALSE(fs::exists(first));  // its copy waits in the temporary folder
  EXPECT_TRUE(fs::exists(temp / "IMG_000.dcm"));
  EXPECT_EQ(read_bytes(watch / "IMG_001.dcm"), "not a DICOM file");
  EXPECT_EQ(read_bytes(third), third_bytes);
  // Just the copy of row 0: the unreadable row leaves no partial output behind.
  EXPECT_EQ(contents(temp).size(), 1u);
}

TEST_F(Reanonymise, TemporaryFolderOnAnotherVolumeStopsBeforeAnyFileIsTouched) {
  // The copies could never be renamed into the watch folder: not one listed
  // file may leave it.
  const optest::OtherVolumeFolder elsewhere;
  if (!elsewhere.path()) GTEST_SKIP() << "no second file system";
  const std::vector<fs::path> files = {dicom("IMG_000.dcm", 1), dicom("IMG_001.dcm", 2)};
  // Names and bytes, so a file rewritten in place would show up as well.
  const auto before = contents(watch);
  try {
    ui::stage_reanonymised(files, *elsewhere.path(), watch);
    FAIL() << "staged across file systems";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::make_error_code(std::errc::cross_device_link));
  }
  EXPECT_EQ(contents(watch), before);
  EXPECT_TRUE(fs::is_empty(*elsewhere.path()));
}

TEST_F(Staging, ReorderWithStagingOnAnotherVolumeMovesNothing) {
  const optest::OtherVolumeFolder elsewhere;
  if (!elsewhere.path()) GTEST_SKIP() << "no second file system";
  const auto files = listed({"IMG_003.dcm", "IMG_004.dcm"});
  const auto before = contents(watch);
  // Checks the exception type but not its code. A move that fell back on copy and delete would
  // fail the checks below, as it would fill the other folder.
  EXPECT_THROW(ui::stage_in_order(files, *elsewhere.path(), watch), fs::filesystem_error);
  EXPECT_EQ(contents(watch), before);
  EXPECT_TRUE(fs::is_empty(*elsewhere.path()));
}

TEST_F(Reanonymise, GoneFileStopsWithoutACopy) {
  const fs::path kept = dicom("IMG_001.dcm", 1);
  // The missing file is row 0, so the pass ends with nothing staged and `kept` is not reached.
  EXPECT_THROW(ui::stage_reanonymised({watch / "IMG_000.dcm", kept}, temp, watch),
               std::runtime_error);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
