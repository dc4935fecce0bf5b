// Plays a user's mouse and keyboard on the X display through the XTEST
// extension, so that the X server itself makes the events (drags and
// pop-up menus need that). Arguments, in order, any number of:
//   move X Y | press BUTTON | release BUTTON | key KEYSYM_NAME | sleep MS
// Exit status 0 on success.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "no XTEST extension\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const char* what = argv[i];
    const auto value = [&](int n) { return i + n < argc ? std::atoi(argv[i + n]) : 0; };
    if (std::strcmp(what, "move") == 0 && i + 2 < argc) {
      XTestFakeMotionEvent(d, -1, value(1), value(2), CurrentTime);
      i += 2;
    } else if ((std::strcmp(what, "press") == 0 || std::strcmp(what, "release") == 0) && i + 1 < argc) {
      XTestFakeButtonEvent(d, static_cast<unsigned>(value(1)), what[0] == 'p', CurrentTime);
      i += 1;
    } else if (std::strcmp(what, "key") == 0 && i + 1 < argc) {
      const KeySym sym = XStringToKeysym(argv[i + 1]);
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
      if (!code) {
        std::fprintf(stderr, "unknown key %s\n", argv[i + 1]);
        return 64;
      }
      XTestFakeKeyEvent(d, code, True, CurrentTime);
      XTestFakeKeyEvent(d, code, False, CurrentTime);
      i += 1;
    } else if (std::strcmp(what, "sleep") == 0 && i + 1 < argc) {
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(value(1)));
      i += 1;
    } else {
      std::fprintf(stderr, "usage: %s [move X Y|press B|release B|key NAME|sleep MS]...\n", argv[0]);
      return 64;
    }
    XSync(d, False);
  }
  XCloseDisplay(d);
  return 0;
}
