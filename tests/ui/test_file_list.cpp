// The file list (sorting, row data, red rows) and the series tiles.
#include "tests/ui/window_harness.h"

#include "ui/series_grid.h"
#include "ui/sortable_list.h"

#include <wx/gauge.h>

#include <algorithm>
#include <map>

using namespace uitest;
using testsupport::write_synthetic_dicom;

namespace {

// Writes straight into the watch folder; a Refresh lists them.
void watch_files(const fs::path& watch) {
  struct WatchFile {
    const char* file;
    int instance;
    const char* slice;
    const char* name;
    const char* series_uid;
  };
  // The values put the rows in different orders by column: by file name 000, 001, 002, by slice
  // location 002, 000, 001, by patient name 001, 000, 002. A sort on the wrong column is thus
  // noticed. They also separate text order from number order, as with 10.0 and 9.5.
  const WatchFile to_write[] = {{"IMG_000.dcm", 7, "10.0", "Beta^B", "1.2.3.9"},
                        {"IMG_001.dcm", 120, "9.5", "Alpha^A", "1.2.3.10"},
                        {"IMG_002.dcm", 12, "-2", "Gamma^C", "1.2.3.1"}};
  std::uint16_t seed = 1;
  for (const auto& s : to_write) {
    auto img = image(seed++, s.series_uid, std::string("S") + s.slice);
    img.instance_number = s.instance;
    img.slice_location = s.slice;
    img.patient_name = s.name;
    img.study_description = std::string("Study ") + s.name;
    write_synthetic_dicom(watch / s.file, img);
  }
}

}  // namespace

class SortByHeader : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(SortByHeader, EveryHeaderSortsItsColumnAsTextsAndSecondClickReverses) {
  const int column = GetParam();
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);
  ASSERT_EQ(app.list_ctrl->GetItemCount(), 3);
  // Each row keeps its own cells: remember them by file name.
  std::map<std::string, std::vector<std::string>> rows;
  // File names are unique, so column 0 can serve as the key for finding a row again after it has
  // moved.
  for (long r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c)
      rows[app.list_ctrl->GetItemText(r, 0).utf8_string()].push_back(
          app.list_ctrl->GetItemText(r, c).utf8_string());

  click_header(column);
  auto texts = column_texts(column);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end())) << "column " << column;

  click_header(column);
  texts = column_texts(column);
  // Walking backwards turns the ascending check into a descending one. Equal neighbours pass in
  // both directions.
  EXPECT_TRUE(std::is_sorted(texts.rbegin(), texts.rend())) << "column " << column;

  // A sort must move whole rows: the eight cells stay together, and the row data still points to
  // the file named in the first cell.
  for (long r = 0; r < 3; ++r) {
    const auto& expected = rows.at(app.list_ctrl->GetItemText(r, 0).utf8_string());
    for (int c = 0; c < 8; ++c) EXPECT_EQ(app.list_ctrl->GetItemText(r, c).utf8_string(), expected[c]);
    EXPECT_EQ(app.list_ctrl->GetRowData(r).file.filename().string(), expected[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(AllColumns, SortByHeader, ::testing::Range(0, 8));

TEST_F(WindowTest, SortComparesTextsNotNumbers) {
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);

  click_header(5);  // "Slice location"
  // Characters decide, not values: the minus sign comes before the digits, and "10.0" before "9.5"
  // because 1 is less than 9.
  EXPECT_EQ(column_texts(5), (std::vector<std::string>{"-2", "10.0", "9.5"}));
  click_header(2);  // "Instance Number", zero-padded
  // Padding makes text order agree with number order here. Unpadded, the result would be 12, 120,
  // 7.
  EXPECT_EQ(column_texts(2), (std::vector<std::string>{"007", "012", "120"}));
  click_header(7);  // "Series Instance UID"
  EXPECT_EQ(column_texts(7), (std::vector<std::string>{"1.2.3.1", "1.2.3.10", "1.2.3.9"}));
}

TEST_F(WindowTest, RedRowStaysRedAndKeepsItsFileAfterASort) {
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);
  const fs::path red_file = watch / "IMG_001.dcm";
  // An answer with an id marks the file as a duplicate. The null id on the next file is an entry
  // as well, but must not colour its row.
  app.file_duplicate_check.set(red_file, {{"id", 17}, {"url", "/x/17"}});
  app.file_duplicate_check.set(watch / "IMG_000.dcm", {{"id", nullptr}});
  app.UpdateListCtrl();

  // The sorts move the red file: by slice location it is last, by file name in the middle. A
  // colour that stayed with the row position would be caught.
  for (int column : {5, 3, 0}) {
    click_header(column);
    for (long r = 0; r < app.list_ctrl->GetItemCount(); ++r) {
      const bool red = app.list_ctrl->GetItemBackgroundColour(r) == *wxRED;
      // Checks both directions: the red file's row is red, and no other row is.
      EXPECT_EQ(red, app.list_ctrl->GetRowData(r).file == red_file) << "row " << r;
    }
  }
}

TEST_F(WindowTest, RowsWithoutSortDataStayIntactAndGoLast) {
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);
  // Sort data for the row with key 1 only, as after a rebuild that stopped early.
  auto partial = std::make_shared<ui::ItemDataMap>();
  (*partial)[1] = (*app.list_ctrl->itemDataMap)[1];
  const std::string kept = (*partial)[1][0];
  app.list_ctrl->UpdateData(partial);

  click_header(0);

  ASSERT_EQ(app.list_ctrl->GetItemCount(), 3);
  // The only row with sort data comes first. The order of the other two is left open, which is why
  // the names are sorted before checking that none was lost.
  EXPECT_EQ(column_texts(0)[0], kept);
  auto names = column_texts(0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm"}));
}

// Nothing was written to the input or watch folder, so the click meets a list without rows.
TEST_F(WindowTest, HeaderClickOnAnEmptyListChangesNothing) {
  ui::Varnox& app = start();
  click_header(3);
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
}

TEST_F(WindowTest, RebuildStopsQuietlyAtAVanishedFileWithoutRecord) {
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);
  // Keeps the shared pointer itself, so the later comparison tells whether the map was replaced,
  // not merely whether its content is equal.
  const auto old_sort_data = app.list_ctrl->itemDataMap;
  // Records dropped, then the second listed file vanishes.
  app.file_detail_map = {};
  auto it = app.files.begin();
  ++it;
  fs::remove(it->first);

  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(app.UpdateListCtrl());
  // The first file is read again and gets its row; the rebuild then stops at the second, so the
  // third is never reached.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "recalc\n");
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 1);
  // New sort data is installed only by a rebuild that gets through the list, so the old map is
  // still in use after the early stop.
  EXPECT_EQ(app.list_ctrl->itemDataMap, old_sort_data);
  EXPECT_FALSE(app.progress_bar->IsShown());
}

TEST_F(WindowTest, ListedFileWithARecordIsShownWhetherOrNotItExists) {
  ui::Varnox& app = start();
  watch_files(watch);
  click(app.refresh_files_button);
  fs::remove(app.files.begin()->first);
  ::testing::internal::CaptureStdout();
  app.UpdateListCtrl();
  // Each of the three rows comes from its stored record, so the deleted file is not needed.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "in map\nin map\nin map\n");
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 3);
}

TEST_F(WindowTest, RebuildEndsWithAnErrorAtAFileWithoutPixelData) {
  ui::Varnox& app = start();
  write_synthetic_dicom(watch / "IMG_000.dcm", image(1));
  auto no_pixels = image(2);
  no_pixels.with_pixel_data = false;
  write_synthetic_dicom(watch / "IMG_001.dcm", no_pixels);
  // Unlike a vanished file, an unreadable image is passed on to the caller as an error. No record
  // is kept for it, and the progress bar is hidden all the same.
  EXPECT_ANY_THROW(app.LoadDir());
  EXPECT_FALSE(app.file_detail_map.contains(watch / "IMG_001.dcm"));
  EXPECT_FALSE(app.progress_bar->IsShown());
}

namespace {
// Returns title and count text per tile, in sizer order. It relies on the first two children of a
// tile being its static texts, title first, because the casts do not check this.
std::vector<std::pair<std::string, std::string>> tiles(const ui::SeriesGrid& grid) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto* item : grid.series_sizer->GetChildren()) {
    auto* tile = item->GetWindow();
    const auto& labels = tile->GetChildren();
    out.emplace_back(static_cast<wxStaticText*>(labels[0])->GetLabelText().utf8_string(),
                     static_cast<wxStaticText*>(labels[1])->GetLabelText().utf8_string());
  }
  return out;
}
}  // namespace

TEST_F(WindowTest, SeriesTilesCountTheFilesOfEachSeriesInOrderOfFirstFile) {
  // Three files of series A, one of series B without SeriesDescription.
  write_synthetic_dicom(input / "a1.dcm", image(1, "1.2.3.100", "A first"));
  fs::create_directories(input / "s1" / "s2" / "s3");
  write_synthetic_dicom(input / "s1" / "a2.dcm", image(2, "1.2.3.100", "A second"));
  write_synthetic_dicom(input / "s1" / "s2" / "a3.dcm", image(3, "1.2.3.100", "A last"));
  auto b = image(4, "1.2.3.200");
  b.series_description.reset();
  write_synthetic_dicom(input / "s1" / "s2" / "s3" / "b.dcm", b);

  ui::Varnox& app = start();

  // The engine replaces the UIDs; expected tiles follow the order of `files`
  // (the folder listing), each named by the last file of its series.
  std::vector<std::string> uid_order;
  std::map<std::string, std::pair<std::string, int>> by_uid;
  for (const auto& [path, hash] : app.files) {
    const auto& series = app.file_detail_map.at(path).series;
    if (!by_uid.count(series.series_instances_uid)) uid_order.push_back(series.series_instances_uid);
    // The first access creates an empty name and a count of 0. The name is overwritten for each
    // file, so the last one decides, while the count grows by one.
    auto& [last_name, count] = by_uid[series.series_instances_uid];
    last_name = series.series_description;
    ++count;
  }
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& uid : uid_order)
    expected.emplace_back(by_uid[uid].first, "[" + std::to_string(by_uid[uid].second) + "]");
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(tiles(*app.series_grid), expected);
  // Which series comes first depends on the folder listing, so the counts are sorted before they
  // are compared with 1 and 3.
  std::vector<int> counts{by_uid[uid_order[0]].second, by_uid[uid_order[1]].second};
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int>{1, 3}));
  // The title "..." stands for a missing description. The comparison also fails if the series of
  // three shows it.
  for (const auto& uid : uid_order)
    EXPECT_EQ(by_uid[uid].first == "...", by_uid[uid].second == 1) << "the single file has no description";
  EXPECT_EQ(app.series_map.at(uid_order[0]).size(), static_cast<std::size_t>(by_uid[uid_order[0]].second));
}

TEST_F(WindowTest, FiveSeriesFillARowOfFourAndStartASecondRow40PixelsLower) {
  ui::Varnox& app = start();
  auto& grid = *app.series_grid;
  // The title "one" occurs twice on purpose: entries with equal names must stay separate tiles.
  grid.series = {{"one", 1}, {"two", 2}, {"...", 3}, {"four", 4}, {"one", 1}};
  LogCapture log;
  grid.display_series();
  grid.display_series();  // made anew each time

  const auto shown = tiles(grid);
  // Five tiles after two calls show that the second call replaced the first set instead of adding
  // to it.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[2], (std::pair<std::string, std::string>{"...", "[3]"}));
  EXPECT_EQ(shown[4], (std::pair<std::string, std::string>{"one", "[1]"}));
  for (auto* item : grid.series_sizer->GetChildren()) {
    wxWindow* tile = item->GetWindow();
    EXPECT_EQ(tile->GetBackgroundColour(), *wxBLUE);
    EXPECT_EQ(tile->GetForegroundColour(), *wxWHITE);
    EXPECT_TRUE(tile->GetChildren()[1]->HasFlag(wxALIGN_CENTER_HORIZONTAL));
  }
  const auto& items = grid.series_sizer->GetChildren();
  // Row by row, left to right: four tiles, then a second row 40 pixels apart
  // (how tall a row is depends on the room the frame's layout leaves the grid).
  const wxRect first = items[0]->GetRect(), fourth = items[3]->GetRect(),
               fifth = items[4]->GetRect();
  EXPECT_EQ(fourth.y, first.y);
  EXPECT_GT(fourth.x, first.x);
  EXPECT_EQ(fifth.x, first.x);
  EXPECT_NE(fifth.y, first.y);
  EXPECT_EQ(grid.series_sizer->GetCols(), 4);
  // Five tiles in four columns need two rows.
  EXPECT_EQ(grid.series_sizer->GetEffectiveRowsCount(), 2);
  EXPECT_EQ(grid.series_sizer->GetVGap(), 40);
  EXPECT_EQ(grid.series_sizer->GetHGap(), 0);
  const auto texts = debug_texts(log);
  // Two entries named "one", drawn by two calls, make four log lines.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "add series: one"), 4);

  // With no series left the old tiles must go, and the grid's own text is shown.
  grid.series = {};
  grid.display_series();
  EXPECT_TRUE(tiles(grid).empty());
  EXPECT_TRUE(grid.text->IsShown());
}
