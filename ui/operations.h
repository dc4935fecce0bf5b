#pragma once
// The pieces of the operations on listed files that tests reach without a
// mouse: the list's files in display order, the context menu as it would pop
// up, and the drag's data.
#include "server/shared_state.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class wxMenu;
class wxFileDataObject;

namespace ui {

class SortableList;
class Varnox;

// Menu item ids of the context menu.
inline constexpr int kDeleteItemsId = 1;
inline constexpr int kViewDicomId = 2;
inline constexpr int kViewOnSiteId = 3;

// The "file" of every row, from the top row down (display order).
std::vector<std::filesystem::path> files_in_display_order(const SortableList& list);
// The "file" of every selected row, from the top down.
std::vector<std::filesystem::path> selected_files(const SortableList& list);
// The "file" of the topmost selected row; none when no row is selected.
std::optional<std::filesystem::path> first_selected_file(const SortableList& list);

// The context menu for a right-click on `row` (-1: on no row), with its
// items bound; selects `row` first when nothing is selected. Null when no
// menu is to be shown.
std::unique_ptr<wxMenu> make_file_menu(Varnox& app, long row);

// Every listed path, in the map's order, as a drag's file list.
std::unique_ptr<wxFileDataObject> make_drag_data(const FileMap& files);

}  // namespace ui
