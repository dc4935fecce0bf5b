#pragma once
// A real application object on the X display, with its own folders and HOME.
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"
#include "ui/gui_lifetime.h"
#include "ui/varnox_app.h"

#include <wx/modalhook.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

namespace fs = std::filesystem;

using testsupport::LogCapture;
// Texts of the debug records, in order.
std::vector<std::string> debug_texts(const LogCapture& log);
// Whether a record at `level` contains `text_part`.
bool has_record(const LogCapture& log, const std::string& level, const std::string& text_part);

// Answers every modal dialog with OK and keeps what message boxes said.
class ModalRecorder : public wxModalDialogHook {
 public:
  ModalRecorder() { Register(); }
  ~ModalRecorder() override { Unregister(); }
  struct Shown {
    std::string caption;
    std::string message;
  };
  std::vector<Shown> shown;

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}
};

struct Options {
  bool silent_fail = true;
  bool clear_files = true;
  bool clear_files_on_close = true;
  bool dev = false;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Constructs Varnox on input/watch and runs its start (OnInit).
  ui::Varnox& start(Options options = {});
  // As start(), but for a start that is expected to throw.
  void start_expecting_error(Options options = {});
  // Closes the frame, runs the event loop to its end and OnExit.
  void close_and_run();

  // Simulated user actions: the event starts at the widget, as a real one does.
  void click(wxWindow* button);
  void click_header(int column);

  // Cell texts of one column in display order.
  std::vector<std::string> column_texts(int column) const;
  std::vector<std::string> watch_names() const;  // sorted names in the watch folder

  ui::Varnox& app() { return gui_->app(); }
  const ui::Varnox& app() const { return gui_->app(); }

  testsupport::TempDir tmp;
  fs::path input, watch, home;
  ModalRecorder* modals = nullptr;

 private:
  std::unique_ptr<ModalRecorder> modal_recorder_;
  std::unique_ptr<ui::ToolkitSession> gui_;
};

// A synthetic image with its own pixels, series and instance.
testsupport::SyntheticImage image(std::uint16_t seed, const std::string& series_uid = "1.2.3.4",
                                  const std::string& series_description = "AXIAL");

}  // namespace uitest
