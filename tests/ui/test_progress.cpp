// The progress display: entry, update(n) and exit on every way out.
#include "tests/ui/window_harness.h"

#include <wx/gauge.h>

#include <stdexcept>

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
