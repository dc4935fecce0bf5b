#pragma once
// Errors about one file that say which file: among hundreds of inputs, a
// message such as "no element PixelData" alone does not tell the user which
// file to take out.
#include <boost/stacktrace/stacktrace.hpp>

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnox {

// "\"<file>\": <the cause's message>". The cause stays reachable as the
// nested exception; its kind and the stack where it was thrown are what the
// error record shows.
class FileError : public std::runtime_error, public std::nested_exception {
 public:
  FileError(std::filesystem::path file, const std::string& cause_message, std::string cause_kind,
            std::optional<boost::stacktrace::stacktrace> cause_trace);
  const std::filesystem::path& file() const { return file_; }
  const std::string& cause_kind() const { return cause_kind_; }
  const std::optional<boost::stacktrace::stacktrace>& cause_trace() const { return cause_trace_; }

 private:
  std::filesystem::path file_;
  std::string cause_kind_;
  std::optional<boost::stacktrace::stacktrace> cause_trace_;
};

// Lets the error being handled go on, as a FileError about `file` unless its
// message names that path already (then unchanged, so the path is not
// written twice). Call only inside a catch block.
[[noreturn]] void rethrow_naming_file(const std::filesystem::path& file);

}  // namespace varnox
