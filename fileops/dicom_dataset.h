#pragma once
// A DICOM file read whole into memory (DCMTK), with the element reads that
// the rest of the program relies on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class DcmFileFormat;

namespace fileops {

// Every read error names the file it is about.
class DicomReadError : public std::runtime_error {
 public:
  DicomReadError(const std::string& message, std::filesystem::path file)
      : std::runtime_error(message), file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};
// No such file.
class FileNotFoundError : public DicomReadError { using DicomReadError::DicomReadError; };
// Neither a DICOM Part 10 file nor a bare data set (a text file, a PNG, an empty file).
class NotDicomError : public DicomReadError { using DicomReadError::DicomReadError; };
// A DICOM file that is truncated or cannot be parsed.
class DamagedDicomError : public DicomReadError { using DicomReadError::DicomReadError; };

// A keyword the data set has no element for (or that the dictionary does not know).
class ElementNotFoundError : public std::runtime_error {
 public:
  explicit ElementNotFoundError(const std::string& keyword)
      : std::runtime_error("no element " + keyword), keyword_(keyword) {}
  const std::string& keyword() const { return keyword_; }

 private:
  std::string keyword_;
};

class DicomDataset {
 public:
  // Reads the whole file into memory; the file is closed when this returns.
  static DicomDataset read(const std::filesystem::path& file);

  DicomDataset(DicomDataset&&) noexcept;
  DicomDataset& operator=(DicomDataset&&) noexcept;
  ~DicomDataset();

  // Writes the data set in its current state, keeping its transfer syntax.
  void save(const std::filesystem::path& file) const;

  bool has(std::string_view keyword) const;

  // Element value by dictionary keyword, as text (UTF-8):
  //   InstanceNumber  printf "%03d" of its integer value
  //   PatientName     PN caret form
  //   SliceLocation   the decimal string as stored, without padding
  //   anything else   its value as text (multiple values joined by '\')
  // Throws ElementNotFoundError when the element is missing.
  std::string value(std::string_view keyword) const;

  // Numeric value of an element (for sorting); ElementNotFoundError when missing.
  double numeric_value(std::string_view keyword) const;

  // The bytes of the PixelData value as stored in the file: native data in
  // the file's own byte order; encapsulated data as every item with its item
  // tag and length, in file order, without the sequence delimiter.
  // Throws ElementNotFoundError when there is no PixelData.
  std::vector<std::uint8_t> pixel_data_bytes() const;
  // The same bytes without a copy where the data set already holds them as
  // stored; otherwise a copy kept in `storage`. Valid while the data set
  // and `storage` are unchanged.
  std::span<const std::uint8_t> pixel_data_view(std::vector<std::uint8_t>& storage) const;

  // The decoded pixel values (stored values, signed per PixelRepresentation),
  // frames then rows then columns then samples.
  std::vector<std::int64_t> pixel_array() const;

  DcmFileFormat& dcm();
  const DcmFileFormat& dcm() const;
  const std::filesystem::path& source() const { return source_; }

 private:
  DicomDataset(std::unique_ptr<DcmFileFormat> file, std::filesystem::path source);
  // Classifies the file by its bytes before DCMTK opens it; the errors of read().
  static DicomDataset read_classified(const std::filesystem::path& file);
  std::unique_ptr<DcmFileFormat> file_;
  std::filesystem::path source_;
};

}  // namespace fileops
