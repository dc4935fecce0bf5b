/*
 * Drives one real application object per process for window tests. SetUp makes the folders, a
 * start call builds the toolkit session on them, and the helpers then send events to its widgets
 * and read back lists, folders and log records. Helpers that use app() need a start call first.
 * Modal dialogs never wait for a user, because the recorder answers them.
 */
#include "tests/ui/window_harness.h"

#include "base/logging.h"
#include "fileops/anonymize.h"
#include "ui/folder_listing.h"
#include "ui/sortable_list.h"

#include <algorithm>
#include <cstdlib>

namespace uitest {

std::vector<std::string> debug_texts(const LogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& r : log.records_at("debug")) texts.push_back(r.message);
  return texts;
}

bool has_record(const LogCapture& log, const std::string& level, const std::string& text_part) {
  for (const auto& r : log.records_at(level))
    if (r.message.find(text_part) != std::string::npos) return true;
  return false;
}

// Any result but wxID_NONE keeps the dialog from opening, and ShowModal returns that result
// instead. Dialogs other than message boxes are recorded with an empty message.
int ModalRecorder::Enter(wxDialog* dialog) {
  Shown s;
  s.caption = dialog->GetTitle().utf8_string();
  if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) s.message = box->GetMessage().utf8_string();
  shown.push_back(s);
  return wxID_OK;
}

void WindowTest::SetUp() {
  // wxGTK keeps widgets of its first start (the list header's renderer) past
  // the clean-up, so a second start in one process can crash when it paints.
  static bool toolkit_used = false;
  if (toolkit_used)
    GTEST_SKIP() << "one window test per process: run them through ctest (xvfb-run -a ctest)";
  // Set before any start, so a test that never opens a window still uses up the process's one
  // turn.
  toolkit_used = true;
  input = tmp.path() / "in";
  watch = tmp.path() / "watch";
  home = tmp.path() / "home";
  fs::create_directories(input);
  fs::create_directories(watch);
  fs::create_directories(home);
  fileops::create_anonymizer();
  // The single-instance lock lives in HOME.
  setenv("HOME", home.c_str(), 1);
}

void WindowTest::TearDown() {
  // The session goes first, so a dialog raised while it shuts down still meets the recorder.
  gui_.reset();
  modal_recorder_.reset();
}

ui::Varnox& WindowTest::start(Options o) {
  start_expecting_error(o);
  return app();
}

void WindowTest::start_expecting_error(Options o) {
  gui_ = std::make_unique<ui::ToolkitSession>(
      new ui::Varnox(input, watch, o.silent_fail, o.clear_files, o.clear_files_on_close, o.dev));
  // Registered before start(), which may already raise dialogs. If start() throws, gui_ and modals
  // stay set for the test to inspect.
  modal_recorder_ = std::make_unique<ModalRecorder>();
  modals = modal_recorder_.get();
  gui_->start();
}

void WindowTest::close_and_run() {
  // Queued, so that the close happens inside the loop that run() enters.
  app().CallAfter([this] { app().frame->Close(); });
  gui_->run();
}

void WindowTest::click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  // Handlers run synchronously: their effects are visible once click() returns.
  button->ProcessWindowEvent(event);
}

void WindowTest::click_header(int column) {
  wxListEvent event(wxEVT_LIST_COL_CLICK, app().list_ctrl->GetId());
  event.SetEventObject(app().list_ctrl);
  event.SetColumn(column);
  app().list_ctrl->ProcessWindowEvent(event);
}

std::vector<std::string> WindowTest::column_texts(int column) const {
  std::vector<std::string> texts;
  const auto* list = app().list_ctrl;
  for (long row = 0; row < list->GetItemCount(); ++row)
    texts.push_back(list->GetItemText(row, column).utf8_string());
  return texts;
}

std::vector<std::string> WindowTest::watch_names() const {
  std::vector<std::string> names;
  for (const auto& p : ui::list_folder(watch)) names.push_back(p.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

testsupport::SyntheticImage image(std::uint16_t seed, const std::string& series_uid,
                                  const std::string& series_description) {
  testsupport::SyntheticImage img;
  img.pixel_seed = seed;
  img.series_uid = series_uid;
  img.series_description = series_description;
  // The seed doubles as instance number: image(3) and image(4) share a series but differ in
  // instance.
  img.instance_number = seed;
  return img;
}

}  // namespace uitest
