#ifdef __linux__
#include "platform/removal_watch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {
namespace {

// File systems whose every change passes through this machine's kernel, so
// that inotify reports all of them. Network and user-space file systems are
// left out: a removal made elsewhere would go unseen.
bool local_file_system(const std::filesystem::path& folder) {
  struct statfs info{};
  if (statfs(folder.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool same_folder(const std::filesystem::path& folder, dev_t device, ino_t inode) {
  struct stat info{};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
         info.st_ino == inode;
}

}  // namespace

struct RemovalWatch::State {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  bool lost = true;
  IgnoredName ignored = nullptr;

  // Whether one event ends what the watch vouches for: every event does but
  // the removal of an ignored name.
  bool loses_entries(const inotify_event& event) const {
    constexpr std::uint32_t removal = IN_DELETE | IN_MOVED_FROM;
    if (!ignored || event.len == 0 || (event.mask & ~(removal | IN_ISDIR)) != 0) return true;
    return !ignored(std::string_view(event.name, strnlen(event.name, event.len)));
  }
};

RemovalWatch::RemovalWatch(const std::filesystem::path& folder, IgnoredName ignored)
    : state_(std::make_unique<State>()) {
  state_->ignored = ignored;
  struct stat info{};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !local_file_system(folder))
    return;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  constexpr std::uint32_t events = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_UNMOUNT | IN_ONLYDIR;
  if (inotify_add_watch(fd, folder.c_str(), events) < 0) {
    close(fd);
    return;
  }
  state_->fd = fd;
  state_->device = info.st_dev;
  state_->inode = info.st_ino;
  // The folder the watch holds must be the one the path named before it.
  state_->lost = !same_folder(folder, info.st_dev, info.st_ino);
}

RemovalWatch::~RemovalWatch() {
  if (state_->fd >= 0) close(state_->fd);
}

bool RemovalWatch::reliable() const { return state_->fd >= 0 && !state_->lost; }

bool RemovalWatch::may_have_lost_entries(const std::filesystem::path& folder) {
  if (!reliable()) return true;
  // Any event but an ignored name's removal (a removal, an overflow of the
  // queue, the watch ended) means the earlier listing no longer holds.
  alignas(inotify_event) std::array<char, 4096> buffer;
  while (!state_->lost) {
    const ssize_t got = read(state_->fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) state_->lost = true;
      break;  // no more events
    }
    if (got == 0) state_->lost = true;
    for (ssize_t at = 0; at < got && !state_->lost;) {
      const auto& event = *reinterpret_cast<const inotify_event*>(buffer.data() + at);
      state_->lost = state_->loses_entries(event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
    // Room was left for one more event: the queue was empty at that moment.
    if (got > 0 && static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= buffer.size())
      break;
  }
  if (!state_->lost && !same_folder(folder, state_->device, state_->inode)) state_->lost = true;
  return state_->lost;
}

}  // namespace platform
#endif
