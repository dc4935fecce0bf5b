/*
 * Lays out the login form and runs one attempt per press of the button or Enter. The result goes
 * through store_login into the caller's own flag and session, which the target holds by reference,
 * and that flag then decides whether the dialog closes or shows its error text.
 */
#include "ui/login_dialog.h"

#include "base/logging.h"
#include "server/login.h"

#include <iostream>

namespace server {

LoginDialog::LoginDialog(LoginTarget target)
    : wxDialog(nullptr, wxID_ANY, "Login"), parent(std::move(target)) {
  user = new wxTextCtrl(this, wxID_ANY);
  // wxTE_PROCESS_ENTER is what makes the field send wxEVT_TEXT_ENTER, bound below.
  password = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
  main_sizer = new wxBoxSizer(wxVERTICAL);
  error_text = new wxStaticText(this, wxID_ANY, "Error logging in.");
  error_text->SetForegroundColour(*wxRED);
  // Hidden until login_fail() shows it after a refused attempt.
  error_text->Hide();

  auto* user_row = new wxBoxSizer(wxHORIZONTAL);
  user_row->Add(new wxStaticText(this, wxID_ANY, "Username:"), 0, wxALL | wxCENTER, 5);
  user_row->Add(user, 0, wxALL, 5);
  main_sizer->Add(user_row, 0, wxALL, 5);

  auto* password_row = new wxBoxSizer(wxHORIZONTAL);
  password_row->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxALL | wxCENTER, 5);
  password_row->Add(password, 0, wxALL, 5);
  main_sizer->Add(password_row, 0, wxALL, 5);

  login_button = new wxButton(this, wxID_ANY, "Login");
  main_sizer->Add(login_button, 0, wxALL | wxCENTER, 5);
  main_sizer->Add(error_text);
  // Not fitted: the dialog keeps the toolkit's default size.
  SetSizer(main_sizer);

  password->Bind(wxEVT_TEXT_ENTER, &LoginDialog::on_login, this);
  login_button->Bind(wxEVT_BUTTON, &LoginDialog::on_login, this);
}

void LoginDialog::on_login(wxCommandEvent&) {
  LoginAttempt attempt;
  try {
    attempt = attempt_login(parent.base_site_url, user->GetValue().utf8_string(),
                            password->GetValue().utf8_string(), parent.limits);
  } catch (const std::exception& error) {
    // The site could not be asked: nothing is stored and the dialog stays
    // as typed, so the user can try again. The message names no secret.
    const std::string report = std::string("Login attempt failed: ") + error.what();
    std::cerr << report << '\n';
    varnox::log_error(report);
    return;
  }
  // Must come before the test below, which reads the flag through the reference.
  store_login({parent.login_success, parent.rqst}, attempt);
  if (parent.login_success) {
    if (parent.logged_in) parent.logged_in();
    // EndModal is valid only while ShowModal runs, and hands wxID_OK to its caller; a modeless
    // dialog has to destroy itself instead.
    if (IsModal())
      EndModal(wxID_OK);
    else
      Destroy();
    return;
  }
  login_fail();
}

void LoginDialog::login_fail() {
  // A hidden control gets no space from the sizer, so the layout must run again once it is shown.
  error_text->Show();
  Layout();
}

}  // namespace server
