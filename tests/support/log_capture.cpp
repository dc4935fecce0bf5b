/*
 * Hangs a ring buffer of the last 1000 messages on the process-wide logger for the lifetime of a
 * LogCapture, and splits each formatted line back into level and message when the records are
 * asked for.
 */
#include "tests/support/log_capture.h"

#include "base/logging.h"

#include <algorithm>

namespace testsupport {

LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
  sink_->set_pattern("%l|%v");
  varnox::logger().sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = varnox::logger().sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<Record> LogCapture::records() const {
  std::vector<Record> out;
  for (const std::string& line : sink_->last_formatted()) {
    // The pattern puts the level first, so the first bar ends it even when the message contains
    // bars too.
    const auto bar = line.find('|');
    std::string message = line.substr(bar + 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    out.push_back({line.substr(0, bar), message});
  }
  return out;
}

std::vector<Record> LogCapture::records_at(const std::string& level) const {
  std::vector<Record> out;
  for (const Record& r : records())
    if (r.level == level) out.push_back(r);
  return out;
}

}  // namespace testsupport
