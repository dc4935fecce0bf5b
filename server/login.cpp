/*
 * Logs in through the site's HTML form with one session: the page it fetches yields the token, the
 * credentials go back with that token, and the page returned decides success. The attempt carries
 * the session out, and store_login then writes the outcome into the application's own variables.
 */
#include "server/login.h"

#include "server/html_page.h"

namespace server {

LoginAttempt attempt_login(const std::string& base_site_url, const std::string& username,
                           const std::string& password, const HttpLimits& limits) {
  const std::string login_url = base_site_url + "/accounts/login/";
  auto session = std::make_shared<HttpSession>(limits);

  const HtmlPage login_page(session->get(login_url).body);
  if (!login_page.first_input())
    throw std::runtime_error("the login page " + login_url + " has no input element");
  const std::optional<std::string> token = login_page.first_input()->attribute("value");
  if (!token)
    throw std::runtime_error("the first input of the login page " + login_url + " has no value");

  // Set after the GET, so the form POST and every later call name the login page as their Referer.
  session->set_header("Referer", login_url);
  const HttpResponse answer = session->post_form(login_url, {{"username", username},
                                                             {"password", password},
                                                             {"csrfmiddlewaretoken", *token},
                                                             {"next", "/"}});
  // Judged by the page alone: the site's status codes play no part.
  const HtmlPage answer_page(answer.body);
  LoginAttempt attempt;
  attempt.success = !answer_page.first_button_has_text("Login");
  // Done for a failed attempt too; upload_files later replaces this value with the cookie's.
  session->set_header("X-CSRFToken", *token);
  attempt.session = std::move(session);
  return attempt;
}

void store_login(LoginState state, const LoginAttempt& attempt) {
  // The state is passed by value but holds references, so these writes reach the caller's
  // variables.
  if (attempt.success) state.login_success = true;
  state.rqst = attempt.session;
}

}  // namespace server
