/*
 * Checks what the page parser reports about the first input and the first button of an HTML text.
 * Both look only at the first such element in document order, and a missing element is an ordinary
 * result. The button cases run one test body over a table of small pages.
 */
#include "server/html_page.h"

#include <gtest/gtest.h>

namespace {

using server::HtmlPage;

TEST(HtmlPage, FirstInputInDocumentOrderWithItsAttributes) {
  // The attributes are partly unquoted and the input sits inside a table, so neither may hide it.
  // The later username input must not be returned.
  const HtmlPage page(
      "<html><body><form><table><tr><td><input type=hidden name=csrfmiddlewaretoken value='tok-1'>"
      "</td></tr></table><input name=username value=other></form></body></html>");
  ASSERT_TRUE(page.first_input());
  EXPECT_EQ(page.first_input()->attribute("name"), "csrfmiddlewaretoken");
  EXPECT_EQ(page.first_input()->attribute("value"), "tok-1");
  EXPECT_EQ(page.first_input()->attribute("type"), "hidden");
}

TEST(HtmlPage, InputWithoutValueAndPageWithoutInput) {
  const HtmlPage no_value("<form><input name=csrfmiddlewaretoken><input value=later></form>");
  ASSERT_TRUE(no_value.first_input());
  // A missing attribute gives nullopt, while value='' gives an empty string; callers can tell the
  // two apart.
  EXPECT_EQ(no_value.first_input()->attribute("value"), std::nullopt);

  const HtmlPage empty_value("<input value=''>");
  EXPECT_EQ(empty_value.first_input()->attribute("value"), "");

  EXPECT_FALSE(HtmlPage("<p>Welcome</p>").first_input());
  EXPECT_FALSE(HtmlPage("").first_input());
}

struct ButtonCase {
  const char* name;
  const char* html;
  bool has_button;
  bool first_reads_login;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// The text must be exactly one whole text node at some depth inside the first button.
class FirstButton : public testing::TestWithParam<ButtonCase> {};

TEST_P(FirstButton, HoldsLoginTextNodeExactly) {
  const HtmlPage page(GetParam().html);
  EXPECT_EQ(page.has_button(), GetParam().has_button);
  EXPECT_EQ(page.first_button_has_text("Login"), GetParam().first_reads_login);
}

// "&#76;" is the letter L once decoded, so that case matches. "Log" and "in" are two text nodes
// and are not joined, and blanks, line breaks and letter case all count.
INSTANTIATE_TEST_SUITE_P(
    Pages, FirstButton,
    testing::Values(
        ButtonCase{"Plain", "<form><button type=submit>Login</button></form>", true, true},
        ButtonCase{"NestedInSpan", "<button><span><b>Login</b></span></button>", true, true},
        ButtonCase{"WithOtherTextBeside", "<button><i class=icon></i>Login<span>now</span></button>", true, true},
        ButtonCase{"Entity", "<button>&#76;ogin</button>", true, true},
        ButtonCase{"UnclosedButton", "<body><button>Login", true, true},
        ButtonCase{"NoButton", "<p>Welcome</p><a href=/accounts/login/>Login</a>", false, false},
        ButtonCase{"LeadingBlank", "<button> Login</button>", true, false},
        ButtonCase{"LineBreakAfter", "<button>Login\n</button>", true, false},
        ButtonCase{"OtherCase", "<button>login</button>", true, false},
        ButtonCase{"SplitAcrossElements", "<button><b>Log</b>in</button>", true, false},
        ButtonCase{"OnlyLaterButton", "<button>Log out</button><form><button>Login</button></form>", true, false},
        ButtonCase{"InputNotButton", "<input type=submit value=Login>", false, false}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

}  // namespace
