#include "base/file_error.h"

#include "platform/error_trace.h"

#include <typeinfo>

namespace varnox {

FileError::FileError(std::filesystem::path file, const std::string& cause_message,
                     std::string cause_kind,
                     std::optional<boost::stacktrace::stacktrace> cause_trace)
    : std::runtime_error("\"" + file.string() + "\": " + cause_message),
      file_(std::move(file)),
      cause_kind_(std::move(cause_kind)),
      cause_trace_(std::move(cause_trace)) {}

void rethrow_naming_file(const std::filesystem::path& file) {
  try {
    throw;
  } catch (const FileError&) {
    throw;  // about a file already
  } catch (const std::exception& error) {
    const std::string message = error.what();
    if (message.find(file.string()) != std::string::npos) throw;
    // Taken here, before the new throw replaces the record of the last one.
    auto trace = platform::throw_site_trace(dynamic_cast<const void*>(&error), typeid(error));
    throw FileError(file, message, platform::current_exception_type_name(), std::move(trace));
  } catch (...) {
    throw;  // carries no message to add the path to
  }
}

}  // namespace varnox
