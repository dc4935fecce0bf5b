#include "ui/error_report.h"

#include "app/logging.h"

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include <typeinfo>

namespace ui {

std::string describe_error(const std::string& where, std::exception_ptr error) {
  std::string kind = "unknown error";
  std::string message;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    kind = boost::core::demangle(typeid(e).name());
    message = e.what();
  } catch (...) {
  }
  return where + " failed: " + kind + ": " + message + "\n" +
         boost::stacktrace::to_string(boost::stacktrace::stacktrace());
}

void log_error_with_trace(const std::string& where, std::exception_ptr error) {
  varnox::logger().error(describe_error(where, error));
}

}  // namespace ui
