#pragma once
// The toolkit's life around one application object: start-up, the window's
// start (OnInit), the event loop with OnExit, and the clean-up.
#include <stdexcept>

namespace ui {

class Varnox;

// The single-instance guard refused the start (another instance runs).
class WindowStartRefused : public std::runtime_error {
 public:
  WindowStartRefused() : std::runtime_error("another instance is running; start refused") {}
};

class ToolkitSession {
 public:
  // Takes ownership of `app`, makes it the toolkit's application and
  // initialises the toolkit; wx's own diagnostics go to the logger.
  explicit ToolkitSession(Varnox* app);
  // Cleans the toolkit up and deletes the application object.
  ~ToolkitSession();
  ToolkitSession(const ToolkitSession&) = delete;
  ToolkitSession& operator=(const ToolkitSession&) = delete;

  Varnox& app() { return *app_; }

  // Runs OnInit. A refusal throws WindowStartRefused. An error is logged at
  // error level with a stack trace, shown in a message box "ERROR" unless
  // silent_fail, and rethrown.
  void start();
  // The event loop until every top-level window has closed, then OnExit.
  // An error of OnExit is logged at error level with a stack trace and
  // rethrown.
  void run();

 private:
  Varnox* app_;
};

}  // namespace ui
