// The context menu on a real window: which items it offers for which
// selection, what "Delete selected items", "View Dicom" and "View on site" do.
#include "fileops/output_naming.h"
#include "tests/ui/window_harness.h"

#include "ui/operations.h"
#include "ui/operations_staging.h"
#include "ui/sortable_list.h"
#include "viewer/viewer_frame.h"

#include <wx/menu.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

using namespace uitest;
using testsupport::write_synthetic_dicom;

namespace {

using nlohmann::ordered_json;

class Operations : public WindowTest {
 protected:
  // Lists `count` files IMG_000.dcm ... whose instance numbers run backwards,
  // so that a sort by "Instance Number" reverses the list. File i is
  // (8 + i) pixels square, which tells a viewer's file by its image size.
  ui::Varnox& start_with_files(int count) {
    ui::Varnox& app = start();
    for (int i = 0; i < count; ++i) {
      auto img = image(static_cast<std::uint16_t>(i + 1));
      // With count 3 the files get instance numbers 3, 2, 1 and widths 8, 9, 10.
      img.instance_number = count - i;
      img.rows = img.columns = static_cast<unsigned>(8 + i);
      write_synthetic_dicom(watch / fileops::output_name(static_cast<std::size_t>(i)), img);
    }
    // The files are written after start(), so this refresh is what brings them into the list.
    click(app.refresh_files_button);
    return app;
  }
  // Adds to the selection: rows selected earlier stay selected.
  void select(const std::vector<long>& rows) {
    for (long row : rows)
      app().list_ctrl->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // Rows come out in ascending order, so tests can compare them with a plain literal.
  std::vector<long> selected_rows() const {
    std::vector<long> rows;
    for (long r = 0; r < app().list_ctrl->GetItemCount(); ++r)
      if (app().list_ctrl->GetItemState(r, wxLIST_STATE_SELECTED)) rows.push_back(r);
    return rows;
  }
  // Goes by the path kept with the row, not by its position in the file names, so it still holds
  // after a sort.
  fs::path file_of_row(long row) const { return app().list_ctrl->GetRowData(row).file; }
  // Joins text and id, as in "View Dicom#2", so that one comparison checks wording, ids and order
  // together.
  static std::vector<std::string> labels(const wxMenu& menu) {
    std::vector<std::string> out;
    for (const wxMenuItem* item : menu.GetMenuItems())
      out.push_back(item->GetItemLabelText().utf8_string() + "#" + std::to_string(item->GetId()));
    return out;
  }
  // Runs what the toolkit runs after the current handler: posted calls.
  static void run_posted_calls() {
    // More than one round, because a call run here may itself post another.
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
};

const std::vector<std::string> kTwoItems = {"Delete selected items#1", "View Dicom#2"};
const std::vector<std::string> kThreeItems = {"Delete selected items#1", "View Dicom#2",
                                              "View on site#3"};

// One row of the table: the selection and verdicts before the click, then the selection and items
// expected after it. The selection is listed twice because asking for the menu can change it.
struct MenuCase {
  const char* name;
  std::vector<long> selected_before;
  // -1 stands for a click that hit no row.
  long clicked_row;
  std::map<long, ordered_json> verdicts;  // by row
  std::vector<long> selected_after;
  std::optional<std::vector<std::string>> items;  // none: no menu
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class ContextMenu : public Operations, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenu, OffersItsItemsForTheSelection) {
  const MenuCase& c = GetParam();
  ui::Varnox& app = start_with_files(3);
  select(c.selected_before);
  // Verdicts are stored by file path, so the row numbers of the table can be turned into paths
  // only once the files are listed.
  for (const auto& [row, verdict] : c.verdicts) app.file_duplicate_check.set(file_of_row(row), verdict);

  const std::unique_ptr<wxMenu> menu = ui::make_file_menu(app, c.clicked_row);
  // Checked ahead of the early return, so the cases without a menu have their selection verified
  // too.
  EXPECT_EQ(selected_rows(), c.selected_after);
  if (!c.items) {
    EXPECT_EQ(menu, nullptr);
    return;
  }
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(labels(*menu), *c.items);
}

const ordered_json kOnSite = {{"id", 17}, {"url", "/rapids/17/"}};

// The third item depends on the topmost selected row, not on the clicked one. With rows 0 and 2
// selected and a verdict on 2, row 0 decides and two items appear; with 1 and 2 selected and a
// verdict on 1, a click on row 0 still gives three. An id of null, 0 or empty text counts as no
// id, while the text "a7" counts as one.
INSTANTIATE_TEST_SUITE_P(
    Selections, ContextMenu,
    ::testing::Values(
        MenuCase{"NothingSelectedSelectsTheClickedRow", {}, 1, {}, {1}, kTwoItems},
        MenuCase{"SelectionStaysWhateverRowIsClicked", {0}, 2, {}, {0}, kTwoItems},
        MenuCase{"NoRowAndNoSelectionGivesNoMenu", {}, -1, {}, {}, std::nullopt},
        MenuCase{"NoRowWithASelectionStillGivesTheMenu", {2}, -1, {}, {2}, kTwoItems},
        MenuCase{"VerdictWithIdOffersViewOnSite", {1}, 1, {{1, kOnSite}}, {1}, kThreeItems},
        MenuCase{"OnlyTheTopmostSelectedRowCounts", {0, 2}, 2, {{2, kOnSite}}, {0, 2}, kTwoItems},
        MenuCase{"TopmostSelectedRowWithVerdictCounts", {1, 2}, 0, {{1, kOnSite}}, {1, 2},
                 kThreeItems},
        MenuCase{"NullId", {0}, 0, {{0, {{"id", nullptr}, {"url", "/x/"}}}}, {0}, kTwoItems},
        MenuCase{"ZeroId", {0}, 0, {{0, {{"id", 0}, {"url", "/x/"}}}}, {0}, kTwoItems},
        MenuCase{"EmptyTextId", {0}, 0, {{0, {{"id", ""}, {"url", "/x/"}}}}, {0}, kTwoItems},
        MenuCase{"TextId", {0}, 0, {{0, {{"id", "a7"}, {"url", "/x/"}}}}, {0}, kThreeItems}),
    [](const auto& info) { return std::string(info.param.name); });

// A verdict lacking the "id" key differs from one whose id is null: the null id gives the two-item
// menu, the absent key throws.
TEST_F(Operations, VerdictWithoutIdIsAnErrorAndNoMenu) {
  ui::Varnox& app = start_with_files(1);
  select({0});
  app.file_duplicate_check.set(file_of_row(0), ordered_json{{"url", "/x/"}});
  EXPECT_ANY_THROW(ui::make_file_menu(app, 0));
}

TEST_F(Operations, DeleteRemovesTheSelectedFilesNotTheClickedRow) {
  ui::Varnox& app = start_with_files(3);
  LogCapture log;
  select({0, 2});
  // Read before the deletion, while each row still stands for a file on disk.
  const fs::path first = file_of_row(0), clicked = file_of_row(1), last = file_of_row(2);
  const std::unique_ptr<wxMenu> menu = ui::make_file_menu(app, 1);
  // SendEvent runs the item's handler before it returns, so the folder and the file map can be
  // checked right away; only the list lags behind.
  menu->SendEvent(ui::kDeleteItemsId);

  EXPECT_EQ(watch_names(), (std::vector<std::string>{clicked.filename().string()}));
  EXPECT_EQ(app.files.size(), 1u);
  // Both paths are expected in a single debug record, in row order, each in single quotes.
  EXPECT_TRUE(has_record(log, "debug", "['" + first.string() + "', '" + last.string() + "']"));
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 3);  // the rebuild is posted
  run_posted_calls();
  EXPECT_EQ(column_texts(0), (std::vector<std::string>{clicked.filename().string()}));
  // The caches keep the deleted paths until a reload clears them.
  EXPECT_TRUE(app.file_detail_map.contains(first));
}

TEST_F(Operations, DeleteOfEveryRowEmptiesTheList) {
  ui::Varnox& app = start_with_files(3);
  select({0, 1, 2});
  // The temporary menu lives until the end of this statement, so it outlasts the handler it runs.
  ui::make_file_menu(app, 0)->SendEvent(ui::kDeleteItemsId);
  run_posted_calls();
  EXPECT_TRUE(watch_names().empty());
  EXPECT_TRUE(app.files.empty());
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
}

TEST_F(Operations, DeleteEndsAtAFileAlreadyGone) {
  ui::Varnox& app = start_with_files(3);
  LogCapture log;
  select({0, 1, 2});
  const fs::path gone = file_of_row(1), last = file_of_row(2);
  // Removed from outside: the list and the map still hold this file when the deletion reaches it
  // as the second of three.
  fs::remove(gone);
  ui::make_file_menu(app, 0)->SendEvent(ui::kDeleteItemsId);
  // Gives a posted rebuild its chance to run; without this, the row count of 3 below would hold
  // even if one had been posted.
  run_posted_calls();
  // The first is deleted, the gone one is out of the map, the last is kept
  // on disk and in the map; the list is not rebuilt.
  EXPECT_EQ(watch_names(), (std::vector<std::string>{last.filename().string()}));
  EXPECT_EQ(app.files.size(), 1u);
  EXPECT_TRUE(app.files.contains(last));
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 3);
  EXPECT_TRUE(has_record(log, "error", gone.string()));
}

TEST_F(Operations, ViewDicomOpensTheTopmostSelectedRowAfterASort) {
  ui::Varnox& app = start_with_files(3);
  click_header(2);  // "Instance Number": the list now runs IMG_002, IMG_001, IMG_000
  ASSERT_EQ(column_texts(0), (std::vector<std::string>{"IMG_002.dcm", "IMG_001.dcm", "IMG_000.dcm"}));
  // All three rows are selected, so the image width tells which one was opened: 8 + 2 = 10 for
  // IMG_002.dcm on top, 8 for IMG_000.dcm.
  select({0, 1, 2});
  ui::make_file_menu(app, 0)->SendEvent(ui::kViewDicomId);

  std::vector<wxDicomViewer::ViewerFrame*> viewers;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* viewer = dynamic_cast<wxDicomViewer::ViewerFrame*>(window)) viewers.push_back(viewer);
  // Exactly one viewer: the other two selected rows must not open any.
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_EQ(viewers[0]->GetTitle(), "Viewer");
  EXPECT_TRUE(viewers[0]->IsShown());
  EXPECT_EQ(viewers[0]->viewer()->image().GetWidth(), 10);  // IMG_002.dcm is 10 pixels wide
  // A forced close, which the frame cannot veto.
  viewers[0]->Close(true);
}

TEST_F(Operations, ViewDicomOfAnUnreadableFileEndsTheHandlerOnly) {
  ui::Varnox& app = start_with_files(1);
  LogCapture log;
  select({0});
  // Overwritten after the listing, so the row is still there and the failure comes only when the
  // item is chosen.
  testsupport::write_bytes(file_of_row(0), "no longer a DICOM file");
  ui::make_file_menu(app, 0)->SendEvent(ui::kViewDicomId);
  EXPECT_TRUE(has_record(log, "error", "Cannot show"));
  EXPECT_EQ(wxTopLevelWindows.size(), 1u);  // the main frame alone
  EXPECT_TRUE(app.frame->IsShown());
}

TEST_F(Operations, ViewOnSiteOpensTheSiteAddressFollowedByTheUrl) {
  // The browser is a stand-in on PATH that writes down what it was given.
  const fs::path bin = tmp / "bin", opened = tmp / "opened.txt";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "xdg-open");
    // The script writes to a .part file and then renames it, so the loop that waits for opened.txt
    // cannot read a half-written one.
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << opened.string() << ".part && mv "
           << opened.string() << ".part " << opened.string() << "\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);

  Options options;
  options.dev = true;
  ui::Varnox& app = start(options);
  write_synthetic_dicom(watch / "IMG_000.dcm", image(1));
  click(app.refresh_files_button);
  select({0});
  app.file_duplicate_check.set(file_of_row(0), kOnSite);
  const std::unique_ptr<wxMenu> menu = ui::make_file_menu(app, 0);
  // The verdict is read when the item is chosen.
  app.file_duplicate_check.set(file_of_row(0), ordered_json{{"id", 17}, {"url", "/longs/9/"}});
  // The menu was built while the verdict held /rapids/17/; an address fixed at that moment would
  // fail the comparison at the end.
  menu->SendEvent(ui::kViewOnSiteId);

  for (int i = 0; i < 600 && !fs::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(opened));
  // The script prints one line per argument, so this exact match also shows that the address was
  // the sole argument.
  EXPECT_EQ(testsupport::read_bytes(opened), "http://localhost:8000/longs/9/\n");
}

TEST_F(Operations, DragDataHoldsEveryListedFileInMapOrder) {
  ui::Varnox& app = start_with_files(3);
  click_header(2);  // the list's order plays no part in the drag
  const auto data = ui::make_drag_data(app.files);
  std::vector<std::string> dragged;
  for (const wxString& name : data->GetFilenames()) dragged.push_back(name.utf8_string());
  std::vector<std::string> expected;
  // The expected order is taken from the map itself, so the test assumes no particular sorting.
  for (const auto& [path, hash] : app.files) expected.push_back(path.string());
  EXPECT_EQ(dragged, expected);
  EXPECT_EQ(dragged.size(), 3u);

  // An empty map still yields a data object, one without file names.
  EXPECT_TRUE(ui::make_drag_data(ui::FileMap{})->GetFilenames().empty());
}

TEST_F(Operations, DragDataKeepsPathsOutsidePlainAscii) {
  // A watch folder under a home such as /home/zoë or C:\Users\Jürgen.
  start();
  ui::FileMap files;
  const std::u8string names[] = {u8"/srv/zoë/IMG_000.dcm", u8"/srv/Сим/IMG_001.dcm"};
  // No file is created at these paths: the drag data is built from the map's entries alone.
  for (const std::u8string& name : names) files.set(fs::path(name), "hash");
  const auto data = ui::make_drag_data(files);
  std::vector<std::string> dragged;
  for (const wxString& name : data->GetFilenames()) dragged.push_back(name.utf8_string());
  std::vector<std::string> expected;
  // Copies the UTF-8 bytes one by one, so the comparison does not depend on the locale's encoding.
  for (const std::u8string& name : names) expected.emplace_back(name.begin(), name.end());
  EXPECT_EQ(dragged, expected);
}

TEST_F(Operations, DragWithoutAPressedButtonEndsAndChangesNothing) {
  ui::Varnox& app = start_with_files(2);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetId(app.drag_button->GetId());
  press.SetEventObject(app.drag_button);
  // The event goes straight to the button's handlers while no real mouse button is held, so the
  // drag must return by itself instead of blocking the test.
  app.drag_button->ProcessWindowEvent(press);
  EXPECT_EQ(app.files.size(), 2u);
  EXPECT_EQ(watch_names().size(), 2u);
}

}  // namespace
