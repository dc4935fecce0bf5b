#include "ui/gui_lifetime.h"

#include "ui/error_report.h"
#include "ui/varnox_app.h"
#include "ui/wx_log_bridge.h"

#include <wx/init.h>

#include <exception>

namespace ui {
namespace {

std::string error_message(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

ToolkitSession::ToolkitSession(Varnox* app) : app_(app) {
  wxApp::SetInstance(app_);
  // The toolkit sees only the program's name: the command line is ours.
  static char program_name[] = "varnox";
  int argc = 1;
  char* argv[] = {program_name, nullptr};
  route_wx_diagnostics_to_logger();
  if (!wxEntryStart(argc, argv)) {
    // A failed start has deleted the application object already.
    if (wxApp::GetInstance() == app_) {
      wxApp::SetInstance(nullptr);
      delete app_;
    }
    throw std::runtime_error("the window toolkit could not be initialised (no display?)");
  }
  // A successful start drops the log target that served during it.
  route_wx_diagnostics_to_logger();
}

ToolkitSession::~ToolkitSession() { wxEntryCleanup(); }

void ToolkitSession::start() {
  bool started = false;
  try {
    started = app_->CallOnInit();
  } catch (...) {
    // Before the box, whose event loop would run posted reloads.
    app_->end_main_window();
    log_current_error("window start");
    if (!app_->silent_fail)
      wxMessageBox(wxString::FromUTF8(error_message(std::current_exception())), "ERROR");
    throw;
  }
  if (!started) {
    app_->end_main_window();
    throw WindowStartRefused();
  }
}

void ToolkitSession::run() {
  app_->OnRun();
  try {
    app_->OnExit();
  } catch (...) {
    // The window is gone: the log is the only place left to tell why.
    log_current_error("window exit");
    throw;
  }
}

}  // namespace ui
