#pragma once
// The portable half of rename_no_replace, for file systems whose rename
// cannot refuse an existing target by itself.
#include <filesystem>

namespace platform::detail {

// Gives `from` the second name `to` (a hard link, which never replaces an
// existing file) and then drops the name `from`. Throws filesystem_error;
// on every failure both files stay as they were.
void link_then_unlink(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::detail
