#pragma once
// Whole-file hashes and pixel hashes.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <cstdint>

namespace fileops {

class DicomDataset;

// Whole-file hash, "blake3" (default) or "md5", read in 8192-byte chunks,
// lower-case hexadecimal. Any other hasher name: std::invalid_argument
// "<name> is not a valid hasher", before the file is opened.
std::string get_file_hash(const std::filesystem::path& file, const std::string& hasher = "blake3");

// BLAKE3 of the raw PixelData bytes (DicomDataset::pixel_data_bytes), 64 hex digits.
std::string pixel_hash(const DicomDataset& dataset);
std::string blake3_hex(const std::uint8_t* data, std::size_t size);

// MD5 over the decimal text of the decoded pixel values joined by ",".
// A file that is not DICOM gives ("12345ABCD", false).
std::pair<std::string, bool> get_image_hash(const std::filesystem::path& img);
std::string get_dicom_pixel_md5_hash(const std::filesystem::path& file);

}  // namespace fileops
