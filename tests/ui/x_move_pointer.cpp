// Moves the X pointer to X Y on the screen, as a user's mouse does; the
// windows under it get the motion events. Exit status 0 on success.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s X Y\n", argv[0]);
    return 64;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, std::atoi(argv[1]), std::atoi(argv[2]));
  XCloseDisplay(d);
  return 0;
}
