// The progress display: entry, update(n) and exit on every way out.
#include "tests/ui/window_harness.h"

#include <wx/gauge.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace uitest;

TEST_F(WindowTest, ProgressShowsEachStepAndHidesOnExitWithoutReachingTheEnd) {
  ui::Varnox& app = start();
  {
    ui::ProgressScope P = app.progress(3, "Annonymise files");
    EXPECT_TRUE(app.progress_bar->IsShown());
    EXPECT_TRUE(app.progress_text->IsShown());
    EXPECT_EQ(app.progress_text->GetLabel(), "Annonymise files");
    EXPECT_EQ(app.progress_bar->GetRange(), 3);
    for (int n = 0; n < 3; ++n) {
      P.update(n);
      EXPECT_EQ(app.progress_text->GetLabel(), "Annonymise files : " + std::to_string(n));
      EXPECT_EQ(app.progress_bar->GetValue(), n);
    }
  }
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_FALSE(app.progress_text->IsShown());
  EXPECT_EQ(app.progress_bar->GetValue(), 2);
}

TEST_F(WindowTest, ProgressWithTotalZeroShowsTheTextAloneAndTheDefaultText) {
  ui::Varnox& app = start();
  {
    ui::ProgressScope P = app.progress(0);
    EXPECT_EQ(app.progress_text->GetLabel(), "Working");
    EXPECT_TRUE(app.progress_bar->IsShown());
  }
  EXPECT_FALSE(app.progress_bar->IsShown());
}

TEST_F(WindowTest, ErrorInsideTheProgressScopeHidesTheAreaAndPassesOn) {
  ui::Varnox& app = start();
  auto body = [&] {
    ui::ProgressScope P = app.progress(5, "Uploading files (in batches)");
    P.update(0);
    P.update(1);
    throw std::runtime_error("second step failed");
  };
  EXPECT_THROW(body(), std::runtime_error);
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_EQ(app.progress_bar->GetValue(), 1);
  EXPECT_EQ(app.progress_text->GetLabel(), "Uploading files (in batches) : 1");
}

// The area is painted while the operation runs, but nothing else gets in:
// a call posted before the operation waits until it has ended.
TEST_F(WindowTest, PaintingTheProgressAreaRunsNoPostedCall) {
  ui::Varnox& app = start();
  bool ran = false;
  app.CallAfter([&] { ran = true; });
  {
    ui::ProgressScope P = app.progress(3, "Loading files");
    for (int n = 0; n < 3; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the repaint interval
      P.update(n);
    }
    EXPECT_FALSE(ran);
  }
  EXPECT_FALSE(ran);
  app.ProcessPendingEvents();
  EXPECT_TRUE(ran);
}
