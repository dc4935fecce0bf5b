#include "ui/error_report.h"

#include "app/error_wrapper.h"
#include "app/logging.h"

namespace ui {

void log_current_error(const std::string& where) {
  std::string record = where + " failed: " + varnox::describe_current_error();
  while (!record.empty() && record.back() == '\n') record.pop_back();
  varnox::logger().error(record);
}

}  // namespace ui
