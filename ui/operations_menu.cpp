// The context menu of the file list and its three items.
#include "base/logging.h"
#include "ui/list_text.h"
#include "ui/operations.h"
#include "ui/sortable_list.h"
#include "ui/varnox_app.h"
#include "viewer/viewer_frame.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace ui {

// Reorder numbers files by their position in this result, so the top row becomes IMG_000.dcm and
// the next IMG_001.dcm.
std::vector<fs::path> files_in_display_order(const SortableList& list) {
  std::vector<fs::path> files;
  for (long row = 0; row < list.GetItemCount(); ++row) files.push_back(list.GetRowData(row).file);
  return files;
}

std::vector<fs::path> selected_files(const SortableList& list) {
  std::vector<fs::path> files;
  for (long row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)
      files.push_back(list.GetRowData(row).file);
  return files;
}

std::optional<fs::path> first_selected_file(const SortableList& list) {
  // Starting from -1 makes the search include row 0; a negative result means nothing is selected.
  const long row = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) return std::nullopt;
  return list.GetRowData(row).file;
}

std::unique_ptr<wxMenu> make_file_menu(Varnox& app, long row) {
  if (app.list_ctrl->GetSelectedItemCount() == 0) {
    // A click on no row with nothing selected leaves no file to act on. With a selection present,
    // the clicked row is ignored and the selection stands.
    if (row <= -1) return nullptr;
    app.list_ctrl->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  auto menu = std::make_unique<wxMenu>();
  menu->Append(kDeleteItemsId, "Delete selected items");
  menu->Bind(wxEVT_MENU, &Varnox::DeleteItems, &app, kDeleteItemsId);
  menu->Append(kViewDicomId, "View Dicom");
  menu->Bind(wxEVT_MENU, &Varnox::ViewDicom, &app, kViewDicomId);

  // Only the topmost selected row decides about "View on site".
  const fs::path path = first_selected_file(*app.list_ctrl).value();
  // The selection made or found above guarantees a path here. Files without a verdict, or whose
  // verdict has no id set, get only the first two items.
  if (const auto* verdict = app.file_duplicate_check.find(path); verdict && verdict_id_is_set(*verdict)) {
    menu->Append(kViewOnSiteId, "View on site");
    // The handler runs after this function has returned, so it holds its own copy of the path; the
    // application is held by reference and must outlive the menu.
    menu->Bind(
        wxEVT_MENU,
        [&app, path](wxCommandEvent&) {
          // The verdict as it stands when the item is chosen.
          const std::string url = app.file_duplicate_check.at(path).at("url").get<std::string>();
          wxLaunchDefaultBrowser(wxString::FromUTF8(app.base_site_url + url));
        },
        kViewOnSiteId);
  }
  return menu;
}

// PopupMenu returns only when the menu is dismissed, so the unique_ptr keeps the menu alive for as
// long as it is on screen.
void Varnox::ShowPopupMenu(wxListEvent& event) {
  if (std::unique_ptr<wxMenu> menu = make_file_menu(*this, event.GetIndex()))
    frame->PopupMenu(menu.get());
}

void Varnox::ViewDicom(wxCommandEvent&) {
  const std::optional<fs::path> path = first_selected_file(*list_ctrl);
  if (!path) return;
  std::cout << path->string() << std::endl;
  // The frame shows itself and lives until the user closes it; it stays on
  // top so that it does not open under the always-on-top main window.
  new wxDicomViewer::ViewerFrame(nullptr, "Viewer", *path, wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
}

void Varnox::DeleteItems(wxCommandEvent&) {
  // The paths are copied out of the list before anything is deleted, so the loops below do not
  // depend on rows or selection.
  const std::vector<fs::path> chosen = selected_files(*list_ctrl);
  std::vector<std::string> texts;
  for (const fs::path& path : chosen) texts.push_back(path.string());
  varnox::log_debug(list_text(texts));
  for (const fs::path& path : chosen) {
    // Each file goes through RemoveFile before it is deleted from disk. An error ends the loop,
    // leaving the remaining chosen files untouched.
    RemoveFile(path);
    // A file that is gone already is an error, like one that cannot be deleted.
    if (!fs::remove(path))
      throw fs::filesystem_error("Cannot delete", path,
                                 std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // Queued for the event loop, so the rows are torn down and rebuilt after this menu handler has
  // returned.
  CallAfter([this] { UpdateListCtrl(); });
}

}  // namespace ui
