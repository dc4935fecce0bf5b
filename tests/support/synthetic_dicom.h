#pragma once
// Small DICOM files written by the tests themselves, and the real-world
// files that Debian's python3-pydicom package installs.
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class DcmDataset;

namespace testsupport {

struct SyntheticImage {
  std::string patient_name = "Doe^John";
  std::string patient_id = "PID-12345";
  std::string patient_birth_date = "19700101";
  std::string institution_name = "General Hospital";
  std::string study_date = "20240105";
  std::string study_uid = "1.2.826.0.1.3680043.9.7777.1";
  std::string series_uid = "1.2.826.0.1.3680043.9.7777.1.1";
  std::string sop_uid;  // derived from series_uid and instance number when empty
  std::optional<std::string> study_description = std::string("CT HEAD");
  std::optional<std::string> series_description = std::string("AXIAL 5mm");
  std::optional<int> instance_number = 1;
  std::optional<std::string> slice_location = std::string("12.5");
  unsigned rows = 8;
  unsigned columns = 8;
  bool with_pixel_data = true;
  std::uint16_t pixel_seed = 0;  // pixel value of (r, c) = seed + r * columns + c
  E_TransferSyntax transfer_syntax = EXS_LittleEndianExplicit;
  // Last chance to add or remove elements before the file is written.
  std::function<void(DcmDataset&)> customize;
};

// Writes a small 16-bit monochrome CT image as a DICOM Part 10 file.
void write_synthetic_dicom(const std::filesystem::path& file, const SyntheticImage& image = {});

// Folder of pydicom's bundled test files (CT_small.dcm, MR_small_bigendian.dcm, ...).
std::filesystem::path pydicom_file(const std::string& name);

// A fresh folder below the system temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whole content of a file, for byte comparisons.
std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testsupport
