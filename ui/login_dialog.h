#pragma once
// The "Login" dialog: a user name, a password and a Login button; each press
// (or Enter in the password field) is one login attempt on the site.
#include "server/http_session.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>

namespace server {

// What the dialog reads and writes on the application object.
struct LoginTarget {
  std::string base_site_url;
  bool& login_success;
  std::shared_ptr<HttpSession>& rqst;
  // Shows the upload button, hides the Login button, lays the panel out again.
  std::function<void()> logged_in;
  HttpLimits limits = {};
};

class LoginDialog : public wxDialog {
 public:
  explicit LoginDialog(LoginTarget parent);

  // One login attempt with the fields as typed; the event is not used.
  void on_login(wxCommandEvent& event);
  // Shows "Error logging in." and lays the dialog out again.
  void login_fail();

  LoginTarget parent;
  wxTextCtrl* user = nullptr;
  wxTextCtrl* password = nullptr;
  wxBoxSizer* main_sizer = nullptr;
  wxStaticText* error_text = nullptr;
  wxButton* login_button = nullptr;
};

}  // namespace server
