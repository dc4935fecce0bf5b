#pragma once
// wxWidgets' own diagnostics (wxLogError, wxLogWarning, failed assertions)
// would open modal message boxes; they go to the logger at debug level.
#include <wx/log.h>

namespace ui {

class WxLogToLogger : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;
};

// Makes a WxLogToLogger the active log target and routes failed wx
// assertions to the logger as well.
void route_wx_diagnostics_to_logger();

}  // namespace ui
