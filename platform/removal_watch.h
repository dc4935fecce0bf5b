#pragma once
// Tells whether entries of one folder may have gone away, so that a listing
// of it can be reused instead of read again for every new name.
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

class RemovalWatch {
 public:
  // Names (file names without folder) whose removal or rename away does not
  // count as a lost entry.
  using IgnoredName = bool (*)(std::string_view name);

  // Starts watching `folder`. Where the system cannot tell every removal
  // (no such facility, a network or other file system whose changes may come
  // from elsewhere, no folder), the watch is not reliable.
  explicit RemovalWatch(const std::filesystem::path& folder, IgnoredName ignored = nullptr);
  ~RemovalWatch();
  RemovalWatch(const RemovalWatch&) = delete;
  RemovalWatch& operator=(const RemovalWatch&) = delete;

  bool reliable() const;
  // False only when the watch is reliable, `folder` still names the watched
  // folder and nothing in it was removed, renamed away or otherwise changed
  // beyond new entries since the watch began (ignored names aside).
  bool may_have_lost_entries(const std::filesystem::path& folder);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
