/*
 * Turns the exception being handled into text and logs it. The two logging functions only add a
 * prefix and trim line breaks; describe_current_error does the work by rethrowing the exception to
 * learn its type.
 */
#include "base/error_wrapper.h"

#include "base/file_error.h"
#include "base/logging.h"
#include "platform/error_trace.h"

#include <sstream>
#include <typeinfo>

namespace varnox {

std::string describe_current_error() {
  std::string kind = platform::current_exception_type_name();
  std::string message;
  std::optional<boost::stacktrace::stacktrace> trace;
  try {
    // With no exception being handled this would end the process through std::terminate.
    throw;
  } catch (const FileError& error) {
    // The kind and the stack of the error that it names the file for.
    kind = error.cause_kind();
    message = error.what();
    trace = error.cause_trace();
  } catch (const std::exception& error) {
    message = error.what();
    // The cast to void gives the address of the complete exception object, whichever base the
    // reference names.
    trace = platform::throw_site_trace(dynamic_cast<const void*>(&error), typeid(error));
  } catch (...) {
  }
  std::ostringstream out;
  out << kind << ": " << message << '\n';
  if (trace) {
    out << "Stack trace (where the error was thrown):\n" << *trace;
  } else {
    // Without a recorded throw site, the stack of this call is used.
    out << "Stack trace (where the error was caught):\n" << boost::stacktrace::stacktrace();
  }
  return out.str();
}

void log_current_error_after(std::string_view prefix) {
  std::string record = std::string(prefix) + describe_current_error();
  while (!record.empty() && record.back() == '\n') record.pop_back();
  logger().error(record);
}

void log_current_error(std::string_view function_name) {
  log_current_error_after("An error has been caught in function '" + std::string(function_name) +
                          "': ");
}

}  // namespace varnox
