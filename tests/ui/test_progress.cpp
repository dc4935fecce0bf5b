// The progress display: entry, update(n) and exit on every way out.
#include "tests/ui/window_harness.h"

#include "ui/sortable_list.h"

#include <wx/gauge.h>

#include <chrono>
#include <cstdlib>
#include <map>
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

// Nor does any other handler: the pointer entering a button, the close
// button and a one-shot timer's tick wait until the operation has ended; a
// repeating timer's tick is skipped, since the timer fires again.
TEST_F(WindowTest, PaintingTheProgressAreaRunsNoHandler) {
  ui::Varnox& app = start();
  while (app.Pending()) app.Dispatch();
  std::map<std::string, int> ran;
  wxTimer repeating, one_shot;
  repeating.SetOwner(&repeating, wxWindow::NewControlId());
  one_shot.SetOwner(&one_shot, wxWindow::NewControlId());
  app.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ran["repeating tick"]; }, repeating.GetId());
  app.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ran["one-shot tick"]; }, one_shot.GetId());
  app.drag_button->Bind(wxEVT_ENTER_WINDOW, [&](wxMouseEvent& e) {
    ++ran["pointer enters"];
    e.Skip();
  });
  app.frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) { ++ran["close"]; e.Veto(); });

  for (int step : {0, 3}) {
    const wxPoint over_button = app.drag_button->GetScreenPosition() + wxPoint(5 + step, 5);
    ASSERT_EQ(std::system((std::string(X_MOVE_POINTER) + " " + std::to_string(over_button.x) +
                           " " + std::to_string(over_button.y)).c_str()), 0);
  }
  ASSERT_EQ(std::system((std::string(X_CLOSE_WINDOW) + " Tovask").c_str()), 0);
  ASSERT_TRUE(ran.empty()) << ran.begin()->first;
  repeating.Start(1);
  one_shot.StartOnce(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both timers due
  {
    ui::ProgressScope P = app.progress(3, "Annonymise files");
    P.update(0);
    EXPECT_TRUE(ran.empty()) << ran.begin()->first;
  }
  repeating.Stop();
  while (app.Pending()) app.Dispatch();
  app.ProcessPendingEvents();
  EXPECT_EQ(ran["one-shot tick"], 1);
  EXPECT_EQ(ran["close"], 1);
  EXPECT_EQ(ran["pointer enters"], 1);
}
