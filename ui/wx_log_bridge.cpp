#include "ui/wx_log_bridge.h"

#include "base/logging.h"

namespace ui {
namespace {

void log_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                const wxString& msg) {
  varnox::log_debug("wx assertion failed: " + cond.utf8_string() + " (" + msg.utf8_string() +
                    ") in " + func.utf8_string() + " at " + file.utf8_string() + ":" +
                    std::to_string(line));
}

}  // namespace

void WxLogToLogger::DoLogTextAtLevel(wxLogLevel, const wxString& msg) {
  varnox::log_debug("wx: " + msg.utf8_string());
}

void route_wx_diagnostics_to_logger() {
  // SetActiveTarget hands back the previous target, which the caller must delete; wx takes over
  // the new one.
  delete wxLog::SetActiveTarget(new WxLogToLogger);
  wxSetAssertHandler(log_assert);
}

}  // namespace ui
