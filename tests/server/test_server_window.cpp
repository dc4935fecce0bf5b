// The server session's handlers on a real main window, against the site.
#include "server/upload.h"
#include "tests/server/test_site.h"
#include "tests/ui/window_harness.h"
#include "ui/login_dialog.h"
#include "ui/sortable_list.h"

#include <wx/timer.h>

#include <sstream>

namespace {

using servertest::TestSite;

// Runs posted calls until none is left.
void run_posted_calls() {
  // A call that posts another gets it run in the next round. The limit of ten rounds keeps calls
  // that go on posting from hanging the test.
  for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) wxTheApp->ProcessPendingEvents();
}

// Skips login dialogs that are not in a modal run, such as one that has ended but is not deleted
// yet. Returns null when none is running.
server::LoginDialog* open_login_dialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<server::LoginDialog*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

class ServerWindowTest : public uitest::WindowTest {
 protected:
  void SetUp() override {
    uitest::WindowTest::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    TestSite::instance().reset();
  }
  void TearDown() override {
    // The window is taken down before the site is reset, so requests made during the teardown do
    // not reach the state left for the next test.
    uitest::WindowTest::TearDown();
    TestSite::instance().reset();
  }
  // Presses the upload button with the left mouse button, as a user does.
  static void press_upload(ui::Varnox& app) {
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetId(app.upload_button->GetId());
    press.SetEventObject(app.upload_button);
    app.upload_button->ProcessWindowEvent(press);
  }
  // Presses Login and, inside the dialog's modal run, types and presses its button.
  void log_in_through_the_dialog(ui::Varnox& app, const std::string& password) {
    // With the hook registered, the dialog's ShowModal() would be answered without a run. It is
    // registered again at the end, so that later message boxes are recorded and do not block.
    modals->Unregister();  // let the real dialog run
    // Must be posted before the click, because the click returns only when the dialog closes; the
    // modal loop runs this call in between.
    app.CallAfter([&] {
      server::LoginDialog* dialog = open_login_dialog();
      ASSERT_TRUE(dialog);
      dialog->user->SetValue(TestSite::instance().username());
      dialog->password->SetValue(password);
      click(dialog->login_button);
      // A wrong password leaves the dialog open, and this cancel lets the click below return.
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    click(app.login_button);
    modals->Register();
  }
};

TEST_F(ServerWindowTest, LoginThenHeldImagesTurnRedAndTheUploadReportsItsCounts) {
  TestSite& site = TestSite::instance();
  for (std::uint16_t seed = 1; seed <= 12; ++seed)
    testsupport::write_synthetic_dicom(input / ("in_" + std::to_string(seed) + ".dcm"), uitest::image(seed));
  ui::Varnox& app = start({.dev = true});
  ASSERT_EQ(app.files.size(), 12u);

  // The site already holds the image of the first listed file.
  const auto first = app.files.begin()->first;
  {
    // Uses a session of its own, so the window is still logged out when its first check comes.
    auto session = site.logged_in_session();
    ui::FileMap one;
    one.set(first, "h");
    std::ostringstream out;
    server::upload(*session, servertest::kSiteUrl, one,
                   [](std::size_t, const std::string&, const auto& body) { body([](std::size_t) {}); }, out);
  }

  // The handler is called directly with a hand-made event, so the test does not wait for the
  // timer.
  wxTimerEvent tick(*app.duplicate_check_timer);
  app.check_image_hashes(tick);  // before login: nothing
  EXPECT_TRUE(site.received_at("/api/tarrin/check_image_hashes/").empty());

  log_in_through_the_dialog(app, site.password() + "-wrong");
  EXPECT_FALSE(app.login_success);
  EXPECT_TRUE(app.login_button->IsShown());
  log_in_through_the_dialog(app, site.password());
  ASSERT_TRUE(app.login_success);
  EXPECT_TRUE(app.rqst);
  EXPECT_TRUE(app.upload_button->IsShown());
  EXPECT_FALSE(app.login_button->IsShown());

  app.check_image_hashes(tick);
  run_posted_calls();  // the list rebuild
  // All 12 files have a verdict, but only the one already held has an id set, which gives the
  // single red row below.
  EXPECT_EQ(app.file_duplicate_check.size(), 12u);
  EXPECT_FALSE(app.image_hash_check_in_progress);
  int red_rows = 0;
  for (long row = 0; row < app.list_ctrl->GetItemCount(); ++row)
    red_rows += app.list_ctrl->GetItemBackgroundColour(row) == *wxRED;
  EXPECT_EQ(red_rows, 1);

  // The upload button reacts to the left mouse button going down.
  press_upload(app);
  run_posted_calls();  // the upload, then its message
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(modals->shown.empty());
  EXPECT_EQ(modals->shown.back().message, "Files uploaded: 11\nDuplicate files (not uploaded): 1");
  EXPECT_TRUE(app.file_duplicate_check.empty());
  std::vector<std::size_t> batches;
  for (const auto& entry : site.received_at("/api/tarrin/upload_dicom")) batches.push_back(entry["files"].size());
  // The 1 is the direct upload above. The window then sends all 12 files, the held one included,
  // as 10 and 2; the site counts 11 new and 1 duplicate.
  EXPECT_EQ(batches, (std::vector<std::size_t>{1, 10, 2}));
  EXPECT_FALSE(app.progress_bar->IsShown());
}

TEST_F(ServerWindowTest, FailedUploadShowsNothingAndKeepsTheVerdictsAndEachPressUploadsEverything) {
  TestSite& site = TestSite::instance();
  for (std::uint16_t seed = 1; seed <= 3; ++seed)
    testsupport::write_synthetic_dicom(input / ("in_" + std::to_string(seed) + ".dcm"), uitest::image(seed));
  ui::Varnox& app = start({.dev = true});
  log_in_through_the_dialog(app, site.password());
  ASSERT_TRUE(app.login_success);
  wxTimerEvent tick(*app.duplicate_check_timer);
  app.check_image_hashes(tick);
  run_posted_calls();
  ASSERT_EQ(app.file_duplicate_check.size(), 3u);

  // The site drops the connection: the upload ends, the window stays.
  uitest::LogCapture log;
  // Scripted for one request, so only the first press fails and the later ones reach the site
  // normally.
  site.set_faults("upload", {"close"});
  const std::size_t boxes_before = modals->shown.size();
  press_upload(app);
  run_posted_calls();
  EXPECT_EQ(modals->shown.size(), boxes_before);
  // Only an upload that completes clears the verdicts, so after a failure the rows keep what they
  // know.
  EXPECT_EQ(app.file_duplicate_check.size(), 3u);
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_TRUE(uitest::has_record(log, "error", "posted call failed"));
  EXPECT_TRUE(site.images().empty());

  // Two presses post two complete uploads, each with its own message.
  press_upload(app);
  // Both presses come before any posted call runs, so two uploads wait in the queue. The first
  // stores 3 files and the second finds the same 3 as duplicates.
  press_upload(app);
  run_posted_calls();
  ASSERT_EQ(modals->shown.size(), boxes_before + 2);
  EXPECT_EQ(modals->shown[boxes_before].message, "Files uploaded: 3\nDuplicate files (not uploaded): 0");
  EXPECT_EQ(modals->shown[boxes_before + 1].message, "Files uploaded: 0\nDuplicate files (not uploaded): 3");
  EXPECT_TRUE(app.file_duplicate_check.empty());
  std::vector<std::size_t> batches;
  for (const auto& entry : site.received_at("/api/tarrin/upload_dicom")) batches.push_back(entry["files"].size());
  // The dropped request is in the site's log as well, which makes three batches of 3 for three
  // presses.
  EXPECT_EQ(batches, (std::vector<std::size_t>{3, 3, 3}));
}

// A windowed start's standard error leads to the null device: the log file
// is the only place where a failed check can be found afterwards.
class FailedDuplicateCheckInTheWindow : public ServerWindowTest,
                                        public testing::WithParamInterface<const char*> {};

TEST_P(FailedDuplicateCheckInTheWindow, IsRecordedAtErrorLevelWithoutSecrets) {
  TestSite& site = TestSite::instance();
  testsupport::write_synthetic_dicom(input / "in_1.dcm", uitest::image(1));
  ui::Varnox& app = start({.dev = true});
  log_in_through_the_dialog(app, site.password());
  ASSERT_TRUE(app.login_success);
  std::vector<std::string> secrets{site.password(), app.rqst->cookie("csrftoken")};
  // cookie() throws when the name is absent. The session id is added to the secrets if there is
  // one, and the test goes on without it otherwise.
  try {
    secrets.push_back(app.rqst->cookie("sessionid"));
  } catch (const server::CookieNotFound&) {
  }

  site.set_faults("check", {GetParam()});
  uitest::LogCapture log;
  testing::internal::CaptureStderr();
  wxTimerEvent tick(*app.duplicate_check_timer);
  // The handler deals with the failure itself: nothing is thrown to the caller, and the text goes
  // to standard error and the log.
  app.check_image_hashes(tick);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_NE(printed.find("Duplicate check failed: "), std::string::npos) << printed;
  std::vector<std::string> failures;
  for (const auto& record : log.records_at("error"))
    if (record.message.rfind("Duplicate check failed: ", 0) == 0) failures.push_back(record.message);
  ASSERT_EQ(failures.size(), 1u);
  // Records of every level are searched, not just the errors, since a secret must not appear in
  // any of them.
  for (const auto& record : log.records())
    for (const std::string& secret : secrets)
      EXPECT_EQ(record.message.find(secret), std::string::npos) << record.message;
  // The flag has to be cleared after a failure too, or the window's later checks would be skipped.
  EXPECT_FALSE(app.image_hash_check_in_progress);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedDuplicateCheckInTheWindow,
                         testing::Values("500", "badjson", "close"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           const std::string fault = info.param;
                           return fault == "500" ? std::string("status500") : fault;
                         });

}  // namespace
