/*
 * Gives the fuzz targets a log threshold that lets only fatal DCMTK messages through, and scratch
 * files whose names carry the process id, so that parallel fuzzers do not overwrite each other's
 * input.
 */
#include "fuzz/support.h"

#include <dcmtk/oflog/oflog.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fuzzsupport {

void quiet_libraries() { OFLog::configure(OFLogger::FATAL_LOG_LEVEL); }

std::filesystem::path scratch_file(const std::string& name) {
  std::filesystem::path folder = "/dev/shm";
  if (!std::filesystem::is_directory(folder)) folder = std::filesystem::temp_directory_path();
  return folder / ("varnox-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

void write_file(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Also catches a failed open, because writing to an unopened stream leaves it in a failed state.
  if (!out) throw std::runtime_error("cannot write the scratch file");
}

}  // namespace fuzzsupport
