#pragma once
// Small helpers for DICOM string values.
#include <string_view>

namespace deid {

// Without leading spaces and trailing spaces or NUL padding.
inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace deid
