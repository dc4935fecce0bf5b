#pragma once
// A test name from a test file's name: its stem, letters and digits only.
#include <cctype>
#include <string>

namespace viewertest {

inline std::string file_test_name(std::string file) {
  file = file.substr(0, file.rfind('.'));
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return file;
}

}  // namespace viewertest
