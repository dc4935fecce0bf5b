#pragma once
// What tells one real file or folder from every other, however it is reached.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Device and inode (on Windows: volume serial number and file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of what `path` leads to, links followed; no value when it
// cannot be reached (missing, a dangling link, no permission).
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace platform
