#pragma once
// What a file is, judged from its first bytes, before DCMTK parses it.
#include <filesystem>

namespace fileops {

enum class DicomFileKind {
  missing,       // no such file
  unreadable,    // exists but cannot be opened (errno tells why)
  not_dicom,     // a folder, an empty file, a text file, a PNG, ...
  part10,        // preamble and "DICM"
  bare_dataset,  // no preamble, but it starts like a data set
};

DicomFileKind classify_dicom_file(const std::filesystem::path& file);

}  // namespace fileops
