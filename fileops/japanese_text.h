#pragma once
// Japanese texts with ISO 2022 code extensions (ISO 2022 IR 13, 87, 159),
// which DCMTK cannot convert when it is built on glibc's iconv.
#include <optional>
#include <string>

namespace fileops {

// The text in UTF-8, or nothing when it holds escape sequences of other sets.
std::optional<std::string> japanese_iso2022_to_utf8(const std::string& raw);

}  // namespace fileops
