// The main frame: widgets, links, keys, clearing at start and close, wx's log.
#include "tests/ui/window_harness.h"

#include "ui/folder_listing.h"
#include "ui/series_grid.h"
#include "ui/sortable_list.h"

#include <wx/gauge.h>
#include <wx/hyperlink.h>

#include <algorithm>

using namespace uitest;
using testsupport::write_synthetic_dicom;

TEST_F(WindowTest, FrameHoldsTheWidgetsInTheirOrderWithTheirTexts) {
  ui::Varnox& app = start();
  EXPECT_EQ(app.frame->GetTitle(), "Tovask");
  EXPECT_TRUE(app.frame->HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(app.frame->IsShown());

  std::vector<std::string> row;
  for (wxButton* b : {app.login_button, app.clear_files_button, app.refresh_files_button,
                      app.reorder_files_button, app.reannonymise_files_button,
                      app.manual_load_button})
    row.push_back(b->GetLabel().utf8_string());
  EXPECT_EQ(row, (std::vector<std::string>{"Login", "Clear files", "Refresh", "Reorder",
                                           "Reannonymise", "Load"}));
  EXPECT_EQ(app.login_button->GetForegroundColour(), *wxBLUE);
  EXPECT_EQ(app.drag_button->GetLabel(), "Click here to drag files");
  EXPECT_TRUE(app.drag_button->IsShown());
  EXPECT_EQ(app.upload_button->GetLabel(), "Click here to upload files");
  EXPECT_FALSE(app.upload_button->IsShown());

  std::vector<std::string> headings;
  for (int c = 0; c < app.list_ctrl->GetColumnCount(); ++c) {
    wxListItem col;
    // The mask tells GetColumn which fields to fill in; without the text bit the heading would
    // come back empty.
    col.SetMask(wxLIST_MASK_TEXT);
    app.list_ctrl->GetColumn(c, col);
    headings.push_back(col.GetText().utf8_string());
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"Filename", "Examination", "Instance Number",
                                                "Name", "Series Description", "Slice location",
                                                "Hash", "Series Instance UID"}));
  EXPECT_TRUE(app.list_ctrl->HasFlag(wxLC_REPORT | wxLC_HRULES | wxLC_VRULES));
  EXPECT_EQ(app.series_grid->text->GetLabel(), "SERIES TO UPLOAD");
  EXPECT_FALSE(app.progress_bar->IsShown());

  // Sizer items top to bottom with their proportions, each expanded, no border.
  std::vector<int> proportions;
  for (auto* item : app.panel_sizer->GetChildren()) {
    proportions.push_back(item->GetProportion());
    EXPECT_EQ(item->GetFlag(), wxEXPAND);
    EXPECT_EQ(item->GetBorder(), 0);
  }
  // Each item gets its share of the height out of 18 parts: the fourth takes 8, the first only 1.
  // Reordering the widgets changes this list too.
  EXPECT_EQ(proportions, (std::vector<int>{1, 1, 2, 8, 2, 2, 2}));
  const auto& items = app.panel_sizer->GetChildren();
  const std::vector<std::pair<wxSizer*, int>> rows{
      {items[0]->GetSizer(), 1}, {items[1]->GetSizer(), 1}, {app.progress_sizer, 2}};
  for (const auto& [row, proportion] : rows)
    for (auto* item : row->GetChildren()) {
      EXPECT_EQ(item->GetProportion(), proportion);
      EXPECT_EQ(item->GetFlag(), wxEXPAND);
    }
  // The cast picks the overload that takes an index; a bare 0 could also mean a null window or
  // sizer pointer, and the call would be ambiguous.
  EXPECT_EQ(items[1]->GetSizer()->GetItem(static_cast<size_t>(0))->GetWindow(), app.login_button);
  EXPECT_EQ(items[6]->GetSizer(), app.progress_sizer);

  // The repeating 2 s timer is running as soon as start() returns, while the flag for a check in
  // progress must still be down.
  EXPECT_TRUE(app.duplicate_check_timer->IsRunning());
  EXPECT_EQ(app.duplicate_check_timer->GetInterval(), 2000);
  EXPECT_FALSE(app.duplicate_check_timer->IsOneShot());
  EXPECT_FALSE(app.image_hash_check_in_progress);
  EXPECT_FALSE(app.login_success);
  EXPECT_EQ(app.rqst, nullptr);
}

struct LinkCase {
  const char* name;
  bool dev;
  const char* rapid;
  const char* longs;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }


class Links : public WindowTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, LeadToTheSitePagesOfTheChosenServer) {
  ui::Varnox& app = start({.dev = GetParam().dev});
  EXPECT_EQ(app.link_rapid_upload->GetLabel(), "Rapid Tovask");
  EXPECT_EQ(app.link_long_upload->GetLabel(), "Long Series");
  EXPECT_EQ(app.link_rapid_upload->GetURL(), GetParam().rapid);
  EXPECT_EQ(app.link_long_upload->GetURL(), GetParam().longs);
}

// VARNOX_SITE_URL is a macro for a string literal, which the compiler joins to the path next to
// it. The path brings its own leading slash, so the site URL must not end in one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Links,
    ::testing::Values(LinkCase{"production", false, VARNOX_SITE_URL "/rapids/create/",
                               VARNOX_SITE_URL "/longs/create/series"},
                      LinkCase{"dev", true, "http://localhost:8000/rapids/create/",
                               "http://localhost:8000/longs/create/series"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, F1OpensTheAboutBoxAndOtherKeysPassOn) {
  ui::Varnox& app = start();
  LogCapture log;
  // 'A' goes first and logs only its code 65; F1 logs its code and then the message. A handler
  // that reacted to both keys would put another text in second place.
  for (int code : {static_cast<int>('A'), static_cast<int>(WXK_F1)}) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetEventObject(app.list_ctrl);
    app.list_ctrl->ProcessWindowEvent(key);
  }
  const auto texts = debug_texts(log);
  // Takes at most three texts: fewer make the comparison fail instead of moving the iterator past
  // the end, and records that follow the third are ignored.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + std::min<size_t>(3, texts.size())),
            (std::vector<std::string>{"65", std::to_string(WXK_F1), "you pressed the F1!"}));
  EXPECT_EQ(ui::Varnox::about_description("/data/watch"),
            "\n        An upload/export tool\n\n        Settings\n        --------\n"
            "        Watch dir: /data/watch\n");
}

struct CloseCase {
  const char* name;
  bool clear_files_on_close;
  std::vector<std::string> left;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }


class Closing : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

// other.txt is written after the start, so clearing at the start cannot have removed it. In the
// cleared case it must go along with the copy IMG_000.dcm, since closing removes other files as
// well as DICOM ones.
TEST_P(Closing, EmptiesTheWatchFolderOnlyWhenAsked) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  ui::Varnox& app = start({.clear_files_on_close = GetParam().clear_files_on_close});
  testsupport::write_bytes(watch / "other.txt", "any file");
  (void)app;
  close_and_run();
  EXPECT_EQ(watch_names(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Closing,
    ::testing::Values(CloseCase{"cleared", true, {}},
                      CloseCase{"kept", false, {"IMG_000.dcm", "other.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ClearFilesDeletesEverythingAndEmptiesListTilesAndCaches) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  ui::Varnox& app = start();
  testsupport::write_bytes(watch / "notes.txt", "deleted too");
  // Put in by hand so that the cache surely has an entry; the check for an empty one below would
  // otherwise prove little.
  app.file_duplicate_check.set(watch / "IMG_000.dcm", {{"id", 3}});
  ASSERT_EQ(app.series_grid->series_sizer->GetItemCount(), 1u);

  click(app.clear_files_button);

  EXPECT_TRUE(watch_names().empty());
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
  EXPECT_EQ(app.series_grid->series_sizer->GetItemCount(), 0u);
  EXPECT_TRUE(app.file_detail_map.empty());
  EXPECT_TRUE(app.file_duplicate_check.empty());
  EXPECT_TRUE(app.files.empty());
}

struct SubfolderCase {
  const char* name;
  bool by_closing;  // else the "Clear files" button
  const char* record;
};
void PrintTo(const SubfolderCase& c, std::ostream* os) { *os << c.name; }

class ClearingMeetsASubfolder : public WindowTest,
                                public ::testing::WithParamInterface<SubfolderCase> {};

TEST_P(ClearingMeetsASubfolder, StopsThereAndLogsTheError) {
  ui::Varnox& app = start();
  for (const char* n : {"a.txt", "b.dcm", "c.bin", "d.txt"}) testsupport::write_bytes(watch / n, n);
  fs::create_directories(watch / "sub");
  // Entries listed before the subfolder go, the subfolder and those after it stay.
  std::vector<std::string> expected;
  bool after = false;
  // Worked out before the clearing, from the order in which the system lists the folder. If that
  // is b.dcm, sub, a.txt, c.bin, d.txt, only b.dcm goes and the other four stay; the sort below
  // then matches the form watch_names() returns.
  for (const auto& p : ui::list_folder(watch)) {
    if (p.filename() == "sub") after = true;
    if (after) expected.push_back(p.filename().string());
  }
  std::sort(expected.begin(), expected.end());
  LogCapture log;

  // The two routes differ in who sees the exception: closing passes it on to the caller, while the
  // click returns normally and leaves only the log record.
  if (GetParam().by_closing)
    EXPECT_ANY_THROW(close_and_run());
  else
    click(app.clear_files_button);

  EXPECT_EQ(watch_names(), expected);
  EXPECT_TRUE(has_record(log, "error", GetParam().record));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearingMeetsASubfolder,
    ::testing::Values(SubfolderCase{"button", false, "event handler failed"},
                      SubfolderCase{"closing", true, "window exit failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// No options are given, so this relies on the harness clearing the watch folder by default. The
// subfolder cannot be cleared, and that ends the start with an exception rather than with a window
// over a half-emptied folder.
TEST_F(WindowTest, StartWithClearFilesAndASubfolderFails) {
  fs::create_directories(watch / "sub");
  EXPECT_ANY_THROW(start_expecting_error());
  EXPECT_TRUE(fs::exists(watch / "sub"));
}

TEST_F(WindowTest, ToolkitDiagnosticsGoToTheLoggerInsteadOfADialog) {
  // No HOME folder: the single-instance checker cannot write its lock.
  setenv("HOME", (tmp.path() / "missing" / "home").c_str(), 1);
  // Set up before start(), as HOME is above, because the lock is attempted during the start and
  // its diagnostic would otherwise be missed.
  LogCapture log;
  // With silent_fail off, error boxes are allowed, so an empty list of shown boxes really means
  // that the diagnostic raised none.
  ui::Varnox& app = start({.silent_fail = false});
  EXPECT_TRUE(app.frame->IsShown());
  EXPECT_TRUE(modals->shown.empty());
  EXPECT_TRUE(has_record(log, "debug", "wx: "));
}
