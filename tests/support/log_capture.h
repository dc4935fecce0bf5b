#pragma once
// Records written to the process-wide logger while one of these lives.
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct Record {
  std::string level;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<Record> records() const;
  std::vector<Record> records_at(const std::string& level) const;

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace testsupport
