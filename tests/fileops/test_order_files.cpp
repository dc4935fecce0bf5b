/*
 * Checks how a list of DICOM files is put in order by the value of one element. The tests write
 * small files through one helper, pass their paths in and compare the returned paths with the
 * expected order. The last test instead expects an error, because one of its paths does not exist.
 */
#include "fileops/anonymize.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> files_with(const TempDir& dir, const std::vector<std::optional<std::string>>& slices) {
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    testsupport::SyntheticImage image;
    image.slice_location = slices[i];
    image.patient_name = "Name^" + std::string(1, static_cast<char>('A' + (i * 7) % 5));
    paths.push_back(dir / ("f" + std::to_string(i) + ".dcm"));
    testsupport::write_synthetic_dicom(paths.back(), image);
  }
  return paths;
}

TEST(OrderFiles, LargestFirstAndStable) {
  TempDir dir;
  // Files 1 and 2 tie as the number 3 although their texts differ, so they must keep their input
  // order.
  const auto p = files_with(dir, {"1.5", "3.0", "3", "-2"});
  EXPECT_EQ(fileops::order_files_by_dicom_attribute(p), (std::vector<fs::path>{p[1], p[2], p[0], p[3]}));
}

TEST(OrderFiles, NumbersCompareAsNumbers) {
  TempDir dir;
  // In falling text order "9" would come first; as numbers the values run 25, 10, 9, -10.
  const auto p = files_with(dir, {"9", "10", "-10", "2.5e1"});
  EXPECT_EQ(fileops::order_files_by_dicom_attribute(p), (std::vector<fs::path>{p[3], p[1], p[0], p[2]}));
}

TEST(OrderFiles, OneFileWithoutTheElementGivesTheInputBack) {
  TempDir dir;
  const auto p = files_with(dir, {"1", std::nullopt, "2"});
  EXPECT_EQ(fileops::order_files_by_dicom_attribute(p), p);
}

TEST(OrderFiles, TextElementsSortByText) {
  TempDir dir;
  const auto p = files_with(dir, {"0", "0", "0"});  // names Name^A, Name^H->C, Name^O->E
  const auto ordered = fileops::order_files_by_dicom_attribute(p, "PatientName");
  EXPECT_EQ(ordered, (std::vector<fs::path>{p[2], p[1], p[0]}));
}

TEST(OrderFiles, ReadErrorsReachTheCaller) {
  TempDir dir;
  auto p = files_with(dir, {"1"});
  p.push_back(dir / "missing.dcm");
  EXPECT_THROW(fileops::order_files_by_dicom_attribute(p), fileops::FileNotFoundError);
}

}  // namespace
