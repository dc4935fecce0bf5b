#pragma once
// Shared pieces of the tests that run against the Django site.
#include "server/upload.h"
#include "tests/server/test_site.h"
#include "server/shared_state.h"

#include <gtest/gtest.h>
#include "tests/support/log_capture.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace servertest {

// Each test starts from an empty site with no faults scripted.
class SiteTest : public testing::Test {
 protected:
  void SetUp() override { site().reset(); }
  void TearDown() override { site().reset(); }
  static TestSite& site() { return TestSite::instance(); }
};

// The texts of the log records written while it lives.
class LogCapture {
 public:
  std::vector<std::string> records() const;

 private:
  testsupport::LogCapture capture_;
};

// `count` DICOM files IMG_000.dcm ... in `dir`, each with pixels of its own
// (seed first_seed + i), listed in `files` in that order.
ui::FileMap write_listed_files(const testsupport::TempDir& dir, std::size_t count, std::uint16_t first_seed = 0);

// A progress display that records what the upload shows.
struct RecordedProgress {
  std::vector<std::size_t> totals;
  std::vector<std::string> texts;
  std::vector<std::size_t> updates;
  int open = 0;  // scopes entered and not yet left
  server::ProgressScope scope();
};

}  // namespace servertest
