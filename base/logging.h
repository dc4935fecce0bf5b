#pragma once
// The process-wide logger and its conventions.
//
// Records are built from one text; values passed after the text fill its
// "{}" placeholders in order. A text without placeholders is recorded
// unchanged, whatever values follow it, braces included.
#include <spdlog/spdlog.h>
#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnox {

// The one logger of the process. Created on first use with its default sink
// on standard error; never replaced.
spdlog::logger& logger();

namespace detail {
template <typename T>
decltype(auto) loggable(const T& value) {
  if constexpr (std::is_same_v<T, std::filesystem::path>)
    return value.string();
  else
    return (value);
}
std::string fill_placeholders(std::string_view text, fmt::format_args args);
}  // namespace detail

inline void log_debug(std::string_view text) { logger().debug(std::string(text)); }

// For failures that a handler deals with itself, so that no error reaches the
// error-catching records, and for what the user must act on: these records
// are the only trace left in a windowed start, whose standard error leads nowhere.
inline void log_warning(std::string_view text) { logger().warn(std::string(text)); }
inline void log_error(std::string_view text) { logger().error(std::string(text)); }

template <typename... Values>
void log_debug(std::string_view text, const Values&... values) {
  logger().debug(detail::fill_placeholders(
      text, fmt::make_format_args(detail::loggable(values)...)));
}

}  // namespace varnox
