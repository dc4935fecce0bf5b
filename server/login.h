#pragma once
// One login attempt on the site's form login, in a session of its own.
#include "server/http_session.h"

#include <memory>
#include <string>

namespace server {

// What an attempt that got the answer to its form POST leaves behind.
struct LoginAttempt {
  std::shared_ptr<HttpSession> session;  // the site's cookies, Referer and X-CSRFToken
  bool success = false;
};

// GET the login page, take the form token from its first input, POST the
// form and judge the answer page: the attempt failed when the page's first
// button holds the text "Login". The password goes into the POST only.
// Throws NetworkError when the site cannot be reached, and std::runtime_error
// when the login page has no first input with a value.
LoginAttempt attempt_login(const std::string& base_site_url, const std::string& username,
                           const std::string& password, const HttpLimits& limits = {});

// The login state that the application object keeps.
struct LoginState {
  bool& login_success;
  std::shared_ptr<HttpSession>& rqst;
};

// Stores an attempt's outcome: the flag is set on success and never cleared,
// and the session always replaces the previous one.
void store_login(LoginState state, const LoginAttempt& attempt);

}  // namespace server
