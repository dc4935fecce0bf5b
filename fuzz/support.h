#pragma once
// Shared by the fuzz targets: quiet libraries, and a scratch file per process.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzzsupport {

// DCMTK's own warnings about broken input would drown the fuzzer's output.
void quiet_libraries();

// A file path of this process below the fastest temporary folder.
std::filesystem::path scratch_file(const std::string& name);

void write_file(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
