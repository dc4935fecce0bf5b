/*
 * Calls attempt_login against the running test site and judges it from two sides: the attempt it
 * returns and the site's own record of the requests. Tests that need an unusual site script it
 * with set_page or set_faults before the call. The LoginState test stands apart and exercises
 * store_login on plain objects, with no site involved.
 */
#include "server/login.h"
#include "tests/server/site_test_support.h"

#include <gtest/gtest.h>

namespace {

using server::attempt_login;
using servertest::kSiteUrl;
using servertest::LogCapture;
using servertest::SiteTest;

class Login : public SiteTest {};

TEST_F(Login, RightPasswordLeavesALoggedInSessionWithRefererAndFormToken) {
  LogCapture log;
  const auto attempt = attempt_login(kSiteUrl, site().username(), site().password());
  EXPECT_TRUE(attempt.success);
  ASSERT_TRUE(attempt.session);
  const std::string login_url = std::string(kSiteUrl) + "/accounts/login/";
  EXPECT_EQ(attempt.session->header("Referer"), login_url);
  EXPECT_NO_THROW(attempt.session->cookie("sessionid"));

  // The site got the form fields in order, the token of the page it served,
  // and then the redirect to "/" as the logged-in user.
  const auto posts = site().received_at("/accounts/login/");
  // One attempt touches this path twice, so index 0 is the GET of the form and index 1 the POST.
  // The fatal check guards the indexing below.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0]["method"], "GET");
  EXPECT_EQ(posts[1]["method"], "POST");
  const auto& form = posts[1]["form"];
  ASSERT_EQ(form.size(), 4u);
  EXPECT_EQ(form[0], nlohmann::json({"username", site().username()}));
  // The record holds a marker in place of the password: <given> for a non-empty one, <empty> for a
  // blank one.
  EXPECT_EQ(form[1], nlohmann::json({"password", "<given>"}));
  EXPECT_EQ(form[2][0], "csrfmiddlewaretoken");
  EXPECT_EQ(form[3], nlohmann::json({"next", "/"}));
  EXPECT_EQ(attempt.session->header("X-CSRFToken"), form[2][1]);
  EXPECT_EQ(posts[1]["referer"], login_url);
  const auto home = site().received_at("/");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0]["user"], site().username());

  // The login writes no log records, so the password is in none.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(Login, WrongPasswordAndEmptyFieldsFailOnTheLoginButtonOfTheAnswer) {
  const auto wrong = attempt_login(kSiteUrl, site().username(), site().password() + "x");
  EXPECT_FALSE(wrong.success);
  ASSERT_TRUE(wrong.session);  // kept even when the attempt failed
  EXPECT_FALSE(wrong.session->header("X-CSRFToken").empty());

  // Clears the two requests of the wrong password, else the count below would be 4 and posts[1]
  // would belong to the earlier attempt.
  site().reset();
  const auto empty = attempt_login(kSiteUrl, "", "");
  EXPECT_FALSE(empty.success);
  const auto posts = site().received_at("/accounts/login/");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1]["form"][0], nlohmann::json({"username", ""}));
  EXPECT_EQ(posts[1]["form"][1], nlohmann::json({"password", "<empty>"}));
}

struct AnswerPageCase {
  const char* name;
  const char* home_html;  // the page the site shows after a right password
  bool success;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of raw bytes.
void PrintTo(const AnswerPageCase& c, std::ostream* os) { *os << c.name; }

class LoginAnswerPage : public SiteTest, public testing::WithParamInterface<AnswerPageCase> {};

TEST_P(LoginAnswerPage, IsJudgedByItsFirstButtonAlone) {
  site().set_page("home", GetParam().home_html);
  EXPECT_EQ(attempt_login(kSiteUrl, site().username(), site().password()).success, GetParam().success);
}

// The first button's text must be exactly Login, nested tags included, for the attempt to count as
// failed. Blanks around the word or capitals make it a different text, and a Login button after a
// Log out button is not looked at. No button at all counts as success.
INSTANTIATE_TEST_SUITE_P(
    Pages, LoginAnswerPage,
    testing::Values(AnswerPageCase{"NoButton", "<html><body><p>Welcome</p></body></html>", true},
                    AnswerPageCase{"LoginNestedInSpan", "<button><span>Login</span></button>", false},
                    AnswerPageCase{"LoginOnlyInLaterButton", "<button>Log out</button><button>Login</button>", true},
                    AnswerPageCase{"LoginWithBlanks", "<button> Login </button>", true},
                    AnswerPageCase{"OtherCase", "<button>LOGIN</button>", true}),
    [](const testing::TestParamInfo<AnswerPageCase>& info) { return std::string(info.param.name); });

TEST_F(Login, ErrorStatusOfTheAnswerPlaysNoPart) {
  site().set_faults("home", {{{"status", 500}, {"body", "<p>Oops</p>"}, {"content_type", "text/html"}}});
  EXPECT_TRUE(attempt_login(kSiteUrl, site().username(), site().password()).success);
  // Faults are taken in turn: the GET of the form uses up ok, and the POST gets the 403 page,
  // whose Login button makes the attempt fail.
  site().set_faults("login", {"ok", {{"status", 403}, {"body", "<button>Login</button>"}, {"content_type", "text/html"}}});
  EXPECT_FALSE(attempt_login(kSiteUrl, site().username(), site().password()).success);
}

TEST_F(Login, LoginPageWithoutTokenEndsTheAttemptBeforeThePost) {
  for (const char* page : {"<html><body><p>Down for maintenance</p></body></html>",
                           "<form><input name=csrfmiddlewaretoken><button>Login</button></form>"}) {
    // Reset also drops page overrides, so it has to come before set_page; it also empties the
    // request record for each page.
    site().reset();
    site().set_page("login", page);
    EXPECT_THROW(attempt_login(kSiteUrl, site().username(), site().password()), std::runtime_error) << page;
    const auto seen = site().received_at("/accounts/login/");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["method"], "GET");
  }
}

TEST_F(Login, NetworkFailuresThrow) {
  EXPECT_THROW(attempt_login("http://127.0.0.1:9", "user", "pw"), server::NetworkError);
  // The form page loads and the connection drops on the POST, the second request.
  site().set_faults("login", {"ok", "close"});
  EXPECT_THROW(attempt_login(kSiteUrl, site().username(), site().password()), server::NetworkError);
  // A site that stops answering: the stall limit ends the call.
  site().set_faults("login", {"hang"});
  EXPECT_THROW(attempt_login(kSiteUrl, site().username(), site().password(), {2, 1, 1}),
               server::NetworkError);
}

TEST(LoginState, ThreeAttemptsKeepTheLastSessionAndSuccessSticks) {
  bool login_success = false;
  std::shared_ptr<server::HttpSession> rqst;
  // The state refers to the two locals, so store_login's writes show up in them directly.
  server::LoginState state{login_success, rqst};
  auto first = std::make_shared<server::HttpSession>();
  auto second = std::make_shared<server::HttpSession>();
  auto third = std::make_shared<server::HttpSession>();
  server::store_login(state, {first, false});
  EXPECT_FALSE(login_success);
  EXPECT_EQ(rqst, first);
  server::store_login(state, {second, false});
  server::store_login(state, {third, true});
  EXPECT_TRUE(login_success);
  EXPECT_EQ(rqst, third);
  // A failed attempt after a success leaves the flag true: store_login raises it and does not
  // lower it.
  server::store_login(state, {first, false});
  EXPECT_TRUE(login_success);
}

}  // namespace
