/*
 * Drives the login dialog against the Django test site inside a running wxWidgets environment,
 * which is why main() is defined here. The fixture hands the dialog a target tied to its own
 * members, so an attempt shows its result in login_success, rqst and the callback count. Events
 * are sent straight to the controls and handled before the helper returns, so a test can check the
 * result on the next line. One test needs a real modal run and posts its steps into it.
 */
#include "ui/login_dialog.h"
#include "tests/server/site_test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {

using server::LoginDialog;
using servertest::kSiteUrl;
using servertest::SiteTest;

// The event carries the field's id and object, so handlers bound to either will match. It is sent
// whatever the field's style flags are, so the user name test depends on what is bound, not on
// wxTE_PROCESS_ENTER.
void press_enter(wxTextCtrl* field) {
  wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
  event.SetEventObject(field);
  field->ProcessWindowEvent(event);
}

// The whole attempt, network calls included, runs inside this call.
void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

class LoginDialogTest : public SiteTest {
 protected:
  // The callback captures the fixture, so no attempt may run after the test object is gone.
  server::LoginTarget target(const std::string& base = kSiteUrl) {
    return {base, login_success, rqst, [this] { ++logged_in_calls; }};
  }
  std::size_t login_posts() {
    std::size_t n = 0;
    // Adds 1 for a POST and 0 for other methods, so fetching the login page does not count as an
    // attempt.
    for (const auto& entry : site().received_at("/accounts/login/")) n += entry["method"] == "POST";
    return n;
  }
  bool login_success = false;
  // Starts null, so a non-null value after a click means that the attempt stored a session.
  std::shared_ptr<server::HttpSession> rqst;
  int logged_in_calls = 0;
};

TEST_F(LoginDialogTest, LayoutFieldsAndHiddenErrorLabel) {
  auto* dialog = new LoginDialog(target());
  EXPECT_EQ(dialog->GetTitle(), "Login");
  EXPECT_EQ(dialog->GetParent(), nullptr);
  EXPECT_FALSE(dialog->user->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_FALSE(dialog->user->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(dialog->password->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_TRUE(dialog->password->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(dialog->error_text->GetLabel(), "Error logging in.");
  EXPECT_EQ(dialog->error_text->GetForegroundColour(), *wxRED);
  EXPECT_FALSE(dialog->error_text->IsShown());

  struct Row {
    int flag, border;
  };
  wxSizer* sizer = dialog->GetSizer();
  // These checks are fatal because the loop and the row lookups below index into the sizer.
  ASSERT_EQ(sizer, dialog->main_sizer);
  ASSERT_EQ(sizer->GetItemCount(), 4u);
  const Row rows[] = {{wxALL, 5}, {wxALL, 5}, {wxALL | wxCENTER, 5}, {0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sizer->GetItem(i)->GetFlag(), rows[i].flag) << i;
    EXPECT_EQ(sizer->GetItem(i)->GetBorder(), rows[i].border) << i;
    EXPECT_EQ(sizer->GetItem(i)->GetProportion(), 0) << i;
  }
  EXPECT_EQ(sizer->GetItem(2)->GetWindow(), dialog->login_button);
  EXPECT_EQ(sizer->GetItem(3)->GetWindow(), dialog->error_text);
  // A plain 0 would also convert to a pointer and make the call ambiguous between the GetItem
  // overloads, hence the typed zero.
  wxSizer* user_row = sizer->GetItem(std::size_t{0})->GetSizer();
  ASSERT_TRUE(user_row);
  EXPECT_EQ(static_cast<wxStaticText*>(user_row->GetItem(std::size_t{0})->GetWindow())->GetLabel(), "Username:");
  EXPECT_EQ(user_row->GetItem(1)->GetWindow(), dialog->user);
  wxSizer* password_row = sizer->GetItem(1)->GetSizer();
  EXPECT_EQ(static_cast<wxStaticText*>(password_row->GetItem(std::size_t{0})->GetWindow())->GetLabel(), "Password:");
  EXPECT_EQ(password_row->GetItem(1)->GetWindow(), dialog->password);
  dialog->Destroy();
}

TEST_F(LoginDialogTest, EnterInThePasswordFieldAndTheButtonStartAnAttemptEnterInTheUserNameDoesNot) {
  auto* dialog = new LoginDialog(target());
  dialog->Show();
  dialog->user->SetValue(site().username());
  dialog->password->SetValue("wrong password");

  press_enter(dialog->user);
  EXPECT_EQ(login_posts(), 0u);
  EXPECT_FALSE(rqst);

  press_enter(dialog->password);
  EXPECT_EQ(login_posts(), 1u);
  // The site answered, so the session is stored although the password was refused; login_success
  // is what tells the two apart.
  EXPECT_TRUE(rqst);
  EXPECT_TRUE(dialog->error_text->IsShown());

  click(dialog->login_button);
  EXPECT_EQ(login_posts(), 2u);
  EXPECT_FALSE(login_success);
  // What was typed stays for the next try.
  EXPECT_EQ(dialog->user->GetValue(), site().username());
  EXPECT_EQ(dialog->password->GetValue(), "wrong password");
  dialog->Destroy();
}

TEST_F(LoginDialogTest, TwoFailuresThenASuccessInOneModalRun) {
  auto* dialog = new LoginDialog(target());
  std::vector<server::HttpSession*> sessions;
  std::vector<bool> error_shown;
  // The session pointers are kept for comparison only. rqst moves on to another session with the
  // next attempt, so the older ones must not be dereferenced.
  auto attempt = [&](const std::string& password) {
    dialog->user->SetValue(site().username());
    dialog->password->SetValue(password);
    click(dialog->login_button);
    sessions.push_back(rqst.get());
    error_shown.push_back(dialog->error_text->IsShown());
  };
  // Posted before ShowModal() blocks, so it runs inside the modal loop. The captured locals stay
  // valid because ShowModal() returns only after the run has ended.
  dialog->CallAfter([&] {
    attempt("wrong 1");
    attempt("wrong 2");
    attempt(site().password());
    // Without this exit, a dialog that stays open would keep ShowModal() from returning and hang
    // the test.
    if (dialog->IsModal()) {  // the success did not end the run
      ADD_FAILURE() << "dialog still open after a successful login";
      dialog->EndModal(wxID_CANCEL);
    }
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_OK);
  EXPECT_TRUE(login_success);
  EXPECT_EQ(logged_in_calls, 1);
  // The third value is true as well: a success does not hide the label that the earlier failures
  // showed.
  EXPECT_EQ(error_shown, (std::vector<bool>{true, true, true}));
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_NE(sessions[0], sessions[1]);
  EXPECT_NE(sessions[1], sessions[2]);
  EXPECT_EQ(rqst.get(), sessions[2]);
  // The kept session is the logged-in one.
  rqst->get(std::string(kSiteUrl) + "/");
  EXPECT_EQ(site().received_at("/").back()["user"], site().username());
  dialog->Destroy();
}

// The label belongs to a login the site has refused. Here no answer arrives at all, so it stays
// hidden and rqst stays null.
TEST_F(LoginDialogTest, NetworkFailureStoresNothingAndShowsNoError) {
  auto* dialog = new LoginDialog(target("http://127.0.0.1:9"));
  dialog->user->SetValue("someone");
  dialog->password->SetValue("secret");
  click(dialog->login_button);
  EXPECT_FALSE(rqst);
  EXPECT_FALSE(login_success);
  EXPECT_FALSE(dialog->error_text->IsShown());
  EXPECT_EQ(dialog->password->GetValue(), "secret");
  EXPECT_EQ(logged_in_calls, 0);
  dialog->Destroy();
}

struct FailedPostCase {
  const char* name;
  const char* fault;  // what the site does with the form POST
};

void PrintTo(const FailedPostCase& c, std::ostream* os) { *os << c.name; }

class LoginPostFailure : public LoginDialogTest, public testing::WithParamInterface<FailedPostCase> {};

// The form went out with the password in it, and then the call failed: the
// error that ends the attempt names no part of the form.
TEST_P(LoginPostFailure, LeavesThePasswordOutOfEveryMessage) {
  // The faults are used up in order: "ok" lets the login page through, and the second one hits the
  // form POST.
  site().set_faults("login", {"ok", GetParam().fault});
  server::LoginTarget quick = target();
  // When the site hangs, only the limits end the attempt, so they are set low here.
  quick.limits = {2, 1, 1};
  auto* dialog = new LoginDialog(quick);
  dialog->user->SetValue(site().username());
  dialog->password->SetValue(site().password());
  testsupport::LogCapture log;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  click(dialog->login_button);
  const std::string printed = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_EQ(login_posts(), 1u);
  EXPECT_FALSE(rqst);
  EXPECT_FALSE(login_success);
  EXPECT_FALSE(dialog->error_text->IsShown());
  EXPECT_NE(printed.find("Login attempt failed"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(site().password()), std::string::npos) << printed;
  // The form field's name is searched for too, since its presence would show that the request body
  // had been quoted.
  EXPECT_EQ(printed.find("csrfmiddlewaretoken"), std::string::npos) << printed;
  // The log file gets the failure too: in a windowed start standard error leads nowhere.
  std::size_t failures = 0;
  // rfind with position 0 matches only at the start of the text, so this counts the records that
  // begin with the phrase.
  for (const auto& record : log.records_at("error"))
    failures += record.message.rfind("Login attempt failed: ", 0) == 0;
  EXPECT_EQ(failures, 1u);
  for (const auto& record : log.records()) {
    EXPECT_EQ(record.message.find(site().password()), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find("csrfmiddlewaretoken"), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find("csrftoken"), std::string::npos) << record.message;
  }
  dialog->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Faults, LoginPostFailure,
                         testing::Values(FailedPostCase{"ConnectionClosed", "close"},
                                         FailedPostCase{"Stalled", "hang"}),
                         [](const testing::TestParamInfo<FailedPostCase>& info) {
                           return std::string(info.param.name);
                         });

// The dialog does not hold back empty fields: the form is posted, and the site's refusal shows the
// label as a wrong password does.
TEST_F(LoginDialogTest, EmptyFieldsAreAnAttemptThatFails) {
  auto* dialog = new LoginDialog(target());
  click(dialog->login_button);
  EXPECT_EQ(login_posts(), 1u);
  EXPECT_TRUE(rqst);
  EXPECT_FALSE(login_success);
  EXPECT_TRUE(dialog->error_text->IsShown());
  dialog->Destroy();
}

}  // namespace

// InitGoogleTest goes first and takes its own flags out of argv before the toolkit reads the rest.
// The app object must be set before wxEntryStart, which would otherwise create one; wxEntryCleanup
// deletes it. No main loop is started, so events run only when a test sends them or opens a modal
// dialog.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "the window toolkit could not start (no display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
