// The watch-folder rescan's costly part on its own: the whole-file hash of
// every top-level *.dcm file, delivered in listing order the way the scan
// of the file map takes them.
// Usage: bench_rescan FOLDER
#include "fileops/hashing.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> scan;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".dcm") scan.push_back(entry.path());
  std::size_t files = 0;
  unsigned char mix = 0;  // keeps the hashes observable
  fileops::hash_files(scan, [&](const std::filesystem::path&, const std::string& hash) {
    mix ^= static_cast<unsigned char>(hash[0]);
    ++files;
  });
  std::printf("%zu files hashed (%02x)\n", files, mix);
  return 0;
}
