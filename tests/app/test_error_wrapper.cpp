/*
 * Checks varnox::call_catching_errors from both sides: a callable that throws must give an empty
 * optional and one "error" record with the error's type, message and stack trace, while one that
 * returns must give its value and no record. Small functions with one throw each supply the
 * errors, and a table pairs each with the text its record must hold. A LogCapture has to exist
 * before the wrapped call, because the tests read the records from it afterwards.
 */
#include "base/error_wrapper.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

struct PatientDataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Inlining is off so that the function keeps a frame of its own, whose name the tests can look for
// in the trace.
[[gnu::noinline]] int throws_runtime_error() { throw std::runtime_error("boom"); }
[[gnu::noinline]] int throws_own_error() { throw PatientDataError("bad patient"); }
[[gnu::noinline]] int throws_int() { throw 42; }
[[gnu::noinline]] int throws_in_library() { return std::vector<int>{}.at(3); }

struct Case {
  const char* what;
  std::function<int()> call;
  // Searched for as a substring, so it may stop early: "int: " fits the thrown 42 without checking
  // its value, and "std::out_of_range: " leaves the library's wording open.
  std::string kind_and_message;
  std::string thrown_in;  // a frame the trace must show; empty: any trace
};

TEST(ErrorWrapper, OneErrorRecordWithKindMessageAndTrace) {
  const std::vector<Case> cases = {
      {"std error", throws_runtime_error, "std::runtime_error: boom", "throws_runtime_error"},
      {"own error", throws_own_error, "(anonymous namespace)::PatientDataError: bad patient",
       "throws_own_error"},
      {"not an exception class", throws_int, "int: ", ""},
      {"thrown by the standard library", throws_in_library, "std::out_of_range: ", "libstdc++"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    const std::optional<int> result = varnox::call_catching_errors("annonymise", c.call);
    EXPECT_EQ(result, std::nullopt);
    const auto records = log.records();
    // ASSERT ends the test on a wrong count, since records[0] below would be out of bounds on an
    // empty list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "error");
    const std::string& m = records[0].message;
    EXPECT_NE(m.find("'annonymise'"), std::string::npos) << m;
    EXPECT_NE(m.find(c.kind_and_message), std::string::npos) << m;
    EXPECT_NE(m.find("Stack trace"), std::string::npos) << m;
    if (!c.thrown_in.empty()) {
      EXPECT_NE(m.find("where the error was thrown"), std::string::npos) << m;
      EXPECT_NE(m.find(c.thrown_in), std::string::npos) << m;
    }
  }
}

TEST(ErrorWrapper, ResultOfANormalEndPassesThrough) {
  testsupport::LogCapture log;
  EXPECT_EQ(varnox::call_catching_errors("f", [] { return 7; }), 7);
  // An optional result is not wrapped twice.
  const std::optional<std::filesystem::path> none = varnox::call_catching_errors(
      "f", []() -> std::optional<std::filesystem::path> { return std::nullopt; });
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(varnox::call_catching_errors("f", [](int a, int b) { return a + b; }, 2, 3), 5);
  EXPECT_TRUE(log.records().empty());
}

TEST(ErrorWrapper, ACaughtAndForgottenErrorDoesNotLendItsTrace) {
  try {
    throws_own_error();
  } catch (const std::exception&) {
  }
  testsupport::LogCapture log;
  varnox::call_catching_errors("g", [] {
    try {
      // The second of three errors: one was caught before the wrapped call, this one is caught
      // inside it, and only the out_of_range that follows escapes. The record must describe that
      // last one and not name this function.
      throws_runtime_error();
    } catch (const std::exception&) {
    }
    return throws_in_library();
  });
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].message.find("std::out_of_range"), std::string::npos);
  EXPECT_EQ(records[0].message.find("throws_runtime_error"), std::string::npos) << records[0].message;
}

}  // namespace
