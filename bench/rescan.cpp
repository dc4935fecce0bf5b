// The watch-folder rescan's costly part on its own: the whole-file hash of
// every top-level *.dcm file, one after the other, as the file map takes them.
// Usage: bench_rescan FOLDER
#include "fileops/hashing.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::size_t files = 0;
  unsigned char mix = 0;  // keeps the hashes observable
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.path().extension() != ".dcm") continue;
    const std::string hash = fileops::get_file_hash(entry.path());
    mix ^= static_cast<unsigned char>(hash[0]);
    ++files;
  }
  std::printf("%zu files hashed (%02x)\n", files, mix);
  return 0;
}
