/*
 * Creates the shared logger on first use and fills placeholders for the log functions.
 */
#include "base/logging.h"

#include <spdlog/sinks/stdout_sinks.h>

namespace varnox {

spdlog::logger& logger() {
  static std::shared_ptr<spdlog::logger> instance = [] {
    auto log = std::make_shared<spdlog::logger>(
        "varnox", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    log->set_level(spdlog::level::debug);
    // Flushes after each record from debug level up, so that a crash loses none already logged.
    log->flush_on(spdlog::level::debug);
    return log;
  }();
  return *instance;
}

namespace detail {
std::string fill_placeholders(std::string_view text, fmt::format_args args) {
  if (text.find("{}") == std::string_view::npos) return std::string(text);
  try {
    return fmt::vformat(text, args);
  } catch (const fmt::format_error&) {
    // A malformed text such as "{} {" is recorded as it stands.
    return std::string(text);
  }
}
}  // namespace detail

}  // namespace varnox
