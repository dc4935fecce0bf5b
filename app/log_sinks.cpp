/*
 * Builds two further sinks and appends them to the shared logger, one filtering by logger name and
 * one writing to a file named after the start time. Both functions change the logger's sink list
 * without a lock, so they must run before other threads log. Each call appends another sink, so a
 * repeated call would write matching records twice.
 */
#include "app/log_sinks.h"

#include "base/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace varnox {
namespace {

constexpr std::string_view kConsoleModule = "my_module";

// Passes on only the records whose source module is kConsoleModule or lies below it.
class ModuleFilterSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  ModuleFilterSink() : target_(std::make_shared<spdlog::sinks::stderr_sink_mt>()) {
    // Set on the inner sink, which does the formatting; a pattern set on the filter itself would
    // have no effect on the output.
    target_->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %v");
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view source(msg.logger_name.data(), msg.logger_name.size());
    // The check for a dot keeps out names that merely begin alike: "my_module.io" passes,
    // "my_modules" does not.
    const bool admitted = source == kConsoleModule ||
        (source.size() > kConsoleModule.size() && source.substr(0, kConsoleModule.size()) == kConsoleModule &&
         source[kConsoleModule.size()] == '.');
    if (admitted) target_->log(msg);
  }
  void flush_() override { target_->flush(); }

 private:
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> target_;
};

// The run's start time in a form a file name may hold, down to microseconds
// so that two runs in one second get two files.
std::string start_time_for_file_name() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder drops the whole seconds: a count ending in 5000042 leaves 42, written below as
  // "_000042".
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  // Starts at the terminator that strftime wrote and replaces it: 19 characters plus 7 make 26,
  // well within the buffer.
  std::snprintf(text + length, sizeof text - length, "_%06lld", static_cast<long long>(micros));
  return text;
}

}  // namespace

void add_console_sink() {
  auto sink = std::make_shared<ModuleFilterSink>();
  sink->set_level(spdlog::level::debug);
  logger().sinks().push_back(std::move(sink));
}

std::filesystem::path add_file_sink(const std::filesystem::path& application_path) {
  const std::filesystem::path folder = application_path / "logs";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder))
    throw std::runtime_error("Cannot create the logs folder " + folder.string() + ": " +
                             (ec ? ec.message() : "not a folder"));
  const std::filesystem::path file = folder / ("varnox_" + start_time_for_file_name() + ".log");
  std::shared_ptr<spdlog::sinks::basic_file_sink_mt> sink;
  try {
    // The false keeps existing content instead of truncating the file.
    sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false);
  } catch (const spdlog::spdlog_ex& error) {
    throw std::runtime_error("Cannot open the log file " + file.string() + ": " + error.what());
  }
  sink->set_level(spdlog::level::debug);
  logger().sinks().push_back(std::move(sink));
  return file;
}

}  // namespace varnox
