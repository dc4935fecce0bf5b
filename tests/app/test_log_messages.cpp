/*
 * Checks how a log text and its values become one message: values go into the {} marks from left
 * to right, and a text without such marks comes out as it is, whatever values come with it.
 */
#include "base/logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string fill(std::string_view text, auto&&... values) {
  return varnox::detail::fill_placeholders(
      text, fmt::make_format_args(varnox::detail::loggable(values)...));
}

TEST(LogMessages, ValuesFillPlaceholdersInOrder) {
  EXPECT_EQ(fill("input: {} / output {}", std::string("a"), std::string("b")),
            "input: a / output b");
  EXPECT_EQ(fill("n: {}", 3), "n: 3");
  EXPECT_EQ(fill("path {}", std::filesystem::path("/x/IMG_000.dcm")), "path /x/IMG_000.dcm");
}

TEST(LogMessages, TextWithoutPlaceholdersIsRecordedUnchanged) {
  // A value without a placeholder does not appear in the message.
  EXPECT_EQ(fill("Hash", std::string("abc")), "Hash");
  EXPECT_EQ(fill("--", 1, 2), "--");
  // Braces around a name are no placeholder, so {x} stays and the 1 is dropped.
  EXPECT_EQ(fill("brace {x} stays", 1), "brace {x} stays");
}

}  // namespace
