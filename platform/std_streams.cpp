// A start without a console has no standard streams; give each missing one
// the null device so that writing to it succeeds and shows nothing.
#include "platform/platform.h"

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace platform {

void open_missing_std_streams() {
  struct Stream { FILE* file; const char* mode; DWORD handle; };
  const Stream streams[] = {{stdin, "r", STD_INPUT_HANDLE},
                            {stdout, "w", STD_OUTPUT_HANDLE},
                            {stderr, "w", STD_ERROR_HANDLE}};
  for (const Stream& s : streams) {
    if (_fileno(s.file) < 0 || GetStdHandle(s.handle) == nullptr ||
        GetStdHandle(s.handle) == INVALID_HANDLE_VALUE) {
      FILE* ignored = nullptr;
      freopen_s(&ignored, "NUL", s.mode, s.file);
    }
  }
}

}  // namespace platform

#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void open_missing_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace platform
#endif
