#pragma once
// Waiting on a program that runs beside the test: polling a condition, and
// counting the lines it has written so far.
#include "tests/support/synthetic_dicom.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

// Polls `done` until it holds. The cap only keeps a broken run from hanging
// the suite; it is no time limit on what is tested.
template <typename F>
bool eventually(F done, std::chrono::seconds cap = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + cap;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// How many lines of `file` (missing: none) are exactly `line`.
inline std::size_t count_lines(const std::filesystem::path& file, const std::string& line) {
  const std::string text = std::filesystem::exists(file) ? read_bytes(file) : "";
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(line + "\n", pos)) != std::string::npos; ++pos) ++n;
  return n;
}

}  // namespace testsupport
