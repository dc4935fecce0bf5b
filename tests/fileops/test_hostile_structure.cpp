// Files whose structure would crash DCMTK's recursive parser, or whose
// deflated data set inflates without bound, are damaged files: refused with
// the reader's error before DCMTK parses them.
#include "fileops/anonymize.h"
#include "fileops/dicom_dataset.h"
#include "fileops/structure_check.h"
#include "tests/support/hostile_dicom.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

using testsupport::NestingLayout;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The reader's error for a damaged file, with `reason` in its text.
void expect_damaged(const std::function<void()>& read, const fs::path& file, const std::string& reason) {
  try {
    read();
    ADD_FAILURE() << "read succeeded: " << file;
  } catch (const fileops::DamagedDicomError& error) {
    EXPECT_EQ(error.file(), file);
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("Damaged DICOM file \"" + file.string() + "\": ", 0), 0u) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
  }
}

const std::string kTooDeep = "sequences nested more than " + std::to_string(fileops::kMaxSequenceDepth) + " levels deep";
const std::string kInflatesTooMuch = "the deflated data set inflates to more than ";

class NestedSequences : public testing::TestWithParam<NestingLayout> {};

TEST_P(NestedSequences, TwentyThousandLevelsAreADamagedFileNotACrash) {
  fileops::create_anonymizer();
  TempDir dir;
  const fs::path file = dir / "deep.dcm";
  testsupport::write_nested_sequences(file, 20000, GetParam());
  const std::string before = testsupport::read_bytes(file);
  expect_damaged([&] { fileops::DicomDataset::read(file); }, file, kTooDeep);
  expect_damaged([&] { fileops::anonymize_file(file, dir / "out" / "IMG_000.dcm"); }, file, kTooDeep);
  EXPECT_FALSE(fs::exists(dir / "out" / "IMG_000.dcm"));
  EXPECT_EQ(testsupport::read_bytes(file), before);
}

TEST_P(NestedSequences, TheBoundIsReadAndOneLevelMoreIsRefused) {
  // The scan counts the levels as DCMTK meets them, in every layout.
  fileops::create_anonymizer();
  TempDir dir;
  testsupport::write_nested_sequences(dir / "bound.dcm", fileops::kMaxSequenceDepth, GetParam());
  testsupport::write_nested_sequences(dir / "over.dcm", fileops::kMaxSequenceDepth + 1, GetParam());
  EXPECT_NO_THROW(fileops::anonymize_file(dir / "bound.dcm", dir / "out" / "IMG_000.dcm"));
  EXPECT_NO_THROW(fileops::DicomDataset::read(dir / "out" / "IMG_000.dcm"));
  expect_damaged([&] { fileops::DicomDataset::read(dir / "over.dcm"); }, dir / "over.dcm", kTooDeep);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NestedSequences,
    testing::Values(NestingLayout{"ExplicitLittleUndefined", true, true, false, false, false},
                    NestingLayout{"ExplicitLittleDefined", true, true, true, false, false},
                    NestingLayout{"ImplicitLittleUndefined", false, true, false, false, false},
                    NestingLayout{"ImplicitLittleDefined", false, true, true, false, false},
                    NestingLayout{"ExplicitBigUndefined", true, false, false, false, false},
                    NestingLayout{"ExplicitBigDefined", true, false, true, false, false},
                    NestingLayout{"UnknownVrUndefined", true, true, false, true, false},
                    NestingLayout{"UnknownVrDefined", true, true, true, true, false},
                    NestingLayout{"DeflatedUndefined", true, true, false, false, true},
                    NestingLayout{"DeflatedDefined", true, true, true, false, true},
                    NestingLayout{"MetaUndefined", true, true, false, false, false, true},
                    NestingLayout{"MetaDefined", true, true, true, false, false, true}),
    [](const testing::TestParamInfo<NestingLayout>& info) { return info.param.name; });

struct BombCase {
  std::string name;
  std::function<void(const fs::path&)> write;
};

class DeflateBomb : public testing::TestWithParam<BombCase> {};

TEST_P(DeflateBomb, IsRefusedAsDamagedAtTheBound) {
  TempDir dir;
  const fs::path file = dir / "bomb.dcm";
  GetParam().write(file);
  expect_damaged([&] { fileops::DicomDataset::read(file); }, file, kInflatesTooMuch);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DeflateBomb,
    testing::Values(
        // Zeros far beyond the bound, then bytes that cannot be inflated:
        // refused for its size, so the inflation never reached them.
        BombCase{"ZerosThenGarbage", [](const fs::path& f) { testsupport::write_deflated_zeros(f, 64u << 20, true); }},
        BombCase{"Zeros", [](const fs::path& f) { testsupport::write_deflated_zeros(f, 64u << 20, false); }},
        // One value that declares 256 MiB: refused at its header, nothing of it inflated or held.
        BombCase{"LargeValue", [](const fs::path& f) { testsupport::write_deflated_large_value(f, 256u << 20); }}),
    [](const testing::TestParamInfo<BombCase>& info) { return info.param.name; });

TEST(DeflateBomb, RealDeflatedFilesAndSmallBlankOnesStayReadable) {
  TempDir dir;
  testsupport::write_deflated_zeros(dir / "blank.dcm", fileops::kInflationAlwaysAllowed / 2, false);
  EXPECT_EQ(fileops::hostile_structure(dir / "blank.dcm"), std::nullopt);
  EXPECT_NO_THROW(fileops::DicomDataset::read(testsupport::pydicom_file("image_dfl.dcm")));
  testsupport::SyntheticImage image;
  image.rows = image.columns = 256;
  image.transfer_syntax = EXS_DeflatedLittleEndianExplicit;
  testsupport::write_synthetic_dicom(dir / "deflated.dcm", image);
  EXPECT_NO_THROW(fileops::DicomDataset::read(dir / "deflated.dcm"));
}

}  // namespace

namespace {

TEST(StructureCheck, RefusesNoneOfPydicomsFiles) {
  // Real files of every kind (deflated, big endian, implicit, UN sequences,
  // nested private sequences, reports, RT plans): none is refused.
  std::size_t checked = 0;
  for (const auto& folder : {testsupport::pydicom_file(""), testsupport::pydicom_file("../charset_files")}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(fileops::hostile_structure(entry.path()), std::nullopt);
      ++checked;
    }
  }
  EXPECT_GT(checked, 50u);  // both folders were there
}

}  // namespace
