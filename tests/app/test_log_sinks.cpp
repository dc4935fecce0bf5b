/*
 * Checks where the log file is created, how it is named and what it holds, and that a plain file
 * called logs makes add_file_sink throw. Two threads log at once, and the file is read back only
 * after both have ended.
 */
#include "app/log_sinks.h"
#include "base/logging.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

namespace {

TEST(LogSinks, FileSinkCreatesTheLogsFolderAndKeepsRecordsOfTwoThreadsWhole) {
  testsupport::TempDir dir;
  const auto file = varnox::add_file_sink(dir / "deep" / "home");
  EXPECT_EQ(file.parent_path(), dir / "deep" / "home" / "logs");
  EXPECT_TRUE(std::regex_match(file.filename().string(),
                               std::regex(R"(varnox_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_\d{6}\.log)")))
      << file;
  varnox::add_console_sink();

  constexpr int kPerThread = 2000;
  auto writer = [](char tag) {
    const std::string text(60, tag);
    for (int i = 0; i < kPerThread; ++i) varnox::log_debug("{} {}", text, i);
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();

  std::ifstream in(file);
  // Sixty equal letters make a mixed line visible: a single b among the a's, or two records on one
  // line, fails the match.
  const std::regex whole(R"(\[[^\]]+\] \[varnox\] \[debug\] (a{60}|b{60}) \d+)");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    ASSERT_TRUE(std::regex_match(line, whole)) << line;
  // 2 * 2000 = 4000 lines. A lost record would pass the pattern check above and shows only in this
  // count.
  EXPECT_EQ(lines, 2 * kPerThread);
}

TEST(LogSinks, LogsFolderInPlaceOfAFileIsAnError) {
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "logs", "a file, not a folder");
  EXPECT_THROW(varnox::add_file_sink(dir.path()), std::runtime_error);
  EXPECT_EQ(testsupport::read_bytes(dir / "logs"), "a file, not a folder");
}

}  // namespace
