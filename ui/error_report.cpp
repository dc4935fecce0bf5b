/*
 * Builds the "<where> failed: " prefix and leaves the record to varnox::log_current_error_after.
 */
#include "ui/error_report.h"

#include "base/error_wrapper.h"

namespace ui {

void log_current_error(const std::string& where) {
  varnox::log_current_error_after(where + " failed: ");
}

}  // namespace ui
