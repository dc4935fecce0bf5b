// Arbitrary bytes as the text of a list file.
#include "fileops/anonymize.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = fileops::split_list_file_lines(text);
  // Lines are pieces of the text and hold no line break.
  std::size_t total = 0;
  for (const std::string_view line : lines) {
    if (line.find_first_of("\n\r\v\f\x1c\x1d\x1e") != std::string_view::npos) std::abort();
    for (const std::string_view wide : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
      if (line.find(wide) != std::string_view::npos) std::abort();
    total += line.size();
  }
  if (total > size) std::abort();
  return 0;
}
