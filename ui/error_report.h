#pragma once
// Error-level records for errors that end a handler or the window's start.
#include <exception>
#include <string>

namespace ui {

// "<where> failed: <kind>: <message>" followed by the stack trace of the
// place that caught it.
std::string describe_error(const std::string& where, std::exception_ptr error);

// Writes describe_error() to the logger at error level.
void log_error_with_trace(const std::string& where, std::exception_ptr error);

}  // namespace ui
