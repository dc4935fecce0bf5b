// Asks every X window named NAME to close, as a window manager's close
// button does (WM_DELETE_WINDOW). Exit status 0 when one was found, 2 if none.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Walks the tree depth first from w and adds each exact, case-sensitive match to found. Windows
// without a name are passed over, but their children are still searched.
void find_named(Display* d, Window w, const char* name, std::vector<Window>& found) {
  char* window_name = nullptr;
  if (XFetchName(d, w, &window_name) && window_name) {
    if (std::strcmp(window_name, name) == 0) found.push_back(w);
    XFree(window_name);
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // A failed query, for example on a window that has just gone, ends only this branch of the
  // search.
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) find_named(d, children[i], name, found);
  if (children) XFree(children);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW_NAME\n", argv[0]);
    return 64;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  std::vector<Window> found;
  find_named(d, DefaultRootWindow(d), argv[1], found);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (Window w : found) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    // Format 32 makes Xlib read the data as longs: the protocol atom first, then the timestamp.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(delete_window);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  // Closing the display also flushes the queued messages to the server.
  XCloseDisplay(d);
  return found.empty() ? 2 : 0;
}
