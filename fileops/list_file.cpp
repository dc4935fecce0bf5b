// Lines of the list file of "annonymise".
#include "fileops/anonymize.h"

namespace fileops {
namespace {

// Length of the line break that starts at text[i], or 0.
std::size_t line_break_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  switch (byte(i)) {
    case '\r': return byte(i + 1) == '\n' ? 2 : 1;
    case '\n': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E: return 1;
    case 0xC2: return byte(i + 1) == 0x85 ? 2 : 0;  // NEL
    case 0xE2:  // LINE SEPARATOR, PARAGRAPH SEPARATOR
      return byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3 : 0;
    default: return 0;
  }
}

}  // namespace

std::vector<std::string> split_list_file_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = line_break_at(text, i)) {
      lines.emplace_back(text.substr(start, i - start));
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  // A break at the very end adds no empty line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace fileops
