#pragma once
// Whole-file hashes and pixel hashes.
#include <filesystem>
#include <functional>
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

// Threads for hash_files: min(8, hardware threads), at least 1.
unsigned default_hash_threads();

using FileHashHandler = std::function<void(const std::filesystem::path&, const std::string&)>;

// get_file_hash (default hasher) of every file in `files`, on up to `threads`
// worker threads, with the results handed to `on_hash` on the calling thread
// one by one in list order. The first file in list order whose hash fails
// ends the call with that file's error, after `on_hash` has had every file
// before it and none after it; an error thrown by `on_hash` ends the call the
// same way. No worker outlives the call. A path that comes again later in the
// list is hashed anew after `on_hash` has had its earlier entry, as a plain
// loop would. `on_hash` may delete the file it is given, but must not change
// files later in the list: those may already have been read.
void hash_files(const std::vector<std::filesystem::path>& files, const FileHashHandler& on_hash,
                unsigned threads = default_hash_threads());

// BLAKE3 of the raw PixelData bytes (DicomDataset::pixel_data_bytes), 64 hex digits.
std::string pixel_hash(const DicomDataset& dataset);
std::string blake3_hex(const std::uint8_t* data, std::size_t size);

// MD5 over the decimal text of the decoded pixel values joined by ",".
// A file that is not DICOM gives ("12345ABCD", false).
std::pair<std::string, bool> get_image_hash(const std::filesystem::path& img);
std::string get_dicom_pixel_md5_hash(const std::filesystem::path& file);

}  // namespace fileops
