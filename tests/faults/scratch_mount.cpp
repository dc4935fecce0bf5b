/*
 * Mounts a tmpfs in the constructor, changes its options on request and detaches it in the
 * destructor, so the mount lasts as long as the object.
 */
#include "tests/faults/scratch_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace faulttest {

ScratchMount::ScratchMount(const std::filesystem::path& folder, const std::string& options)
    : folder_(folder) {
  std::filesystem::create_directories(folder_);
  // If this throws, the destructor does not run, so nothing is unmounted.
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("mode=0777," + options).c_str()) != 0)
    throw std::runtime_error("cannot mount a tmpfs on " + folder_.string() + ": " +
                             std::strerror(errno));
}

void ScratchMount::remount(const std::string& options) {
  unsigned long flags = MS_REMOUNT;
  if (options == "ro") flags |= MS_RDONLY;
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) != 0)
    throw std::runtime_error("cannot remount " + folder_.string() + ": " + std::strerror(errno));
}

// MNT_DETACH lets the unmount succeed even while files are open.
ScratchMount::~ScratchMount() { ::umount2(folder_.c_str(), MNT_DETACH); }

}  // namespace faulttest
