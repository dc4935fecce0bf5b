#pragma once
// Error-level records for errors that end a handler or the window's start.
#include <string>

namespace ui {

// "<where> failed: <kind>: <message>" with the stack trace of the exception
// being handled. Call only inside a catch block.
void log_current_error(const std::string& where);

}  // namespace ui
