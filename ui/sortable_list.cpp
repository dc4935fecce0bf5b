/*
 * Sorts a report list through wxListCtrl's SortItems, which hands the comparison function row
 * keys, not row indexes. The function looks up each key's texts in itemDataMap, so the keys set as
 * item data must match the keys of that map. Row data is filed under the same keys and needs no
 * move when rows change places.
 */
#include "ui/sortable_list.h"

#include <stdexcept>
#include <tuple>

namespace ui {
namespace {

struct SortContext {
  const ItemDataMap* data;
  int col;
  bool ascending;
};

// Rows with sort data first (by the column's text, then by key), then the
// rows without, by key: a strict order whatever the data holds.
int wxCALLBACK compare_rows(wxIntPtr key1, wxIntPtr key2, wxIntPtr context) {
  const auto& ctx = *reinterpret_cast<const SortContext*>(context);
  auto value_of = [&](wxIntPtr key) -> const std::string* {
    auto it = ctx.data->find(static_cast<long>(key));
    // A row with too few values to reach `col` counts as having no sort data.
    if (it == ctx.data->end() || ctx.col >= static_cast<int>(it->second.size())) return nullptr;
    return &it->second[static_cast<std::size_t>(ctx.col)];
  };
  const std::string* a = value_of(key1);
  const std::string* b = value_of(key2);
  if (!a || !b) {
    if (a != b) return a ? -1 : 1;
    return key1 < key2 ? -1 : (key1 > key2 ? 1 : 0);
  }
  // Text order, not numeric order: "10" comes before "9".
  int order = a->compare(*b);
  if (order == 0) return key1 < key2 ? -1 : (key1 > key2 ? 1 : 0);
  order = order < 0 ? -1 : 1;
  // Only the text order is reversed; ties and rows without data have returned above, so their
  // order is the same in both directions.
  return ctx.ascending ? order : -order;
}

}  // namespace

std::shared_ptr<ItemDataMap> SortableList::default_data() {
  static const std::shared_ptr<ItemDataMap> shared = std::make_shared<ItemDataMap>();
  return shared;
}

SortableList::SortableList(wxWindow* parent, int col_number, std::shared_ptr<ItemDataMap> DATA)
    // No style gives rows of variable height here: every row has the list's height.
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VRULES | wxLC_HRULES),
      itemDataMap(std::move(DATA)),
      col_number_(col_number),
      ascending_(static_cast<std::size_t>(col_number > 0 ? col_number : 0), true) {
  Bind(wxEVT_LIST_COL_CLICK, &SortableList::OnSortColumnClick, this);
  // wx calls the handler bound last first, so OnColumn runs before the sorter and must Skip to let
  // it run.
  Bind(wxEVT_LIST_COL_CLICK, &SortableList::OnColumn, this);
}

void SortableList::OnColumn(wxListEvent& e) {
  Refresh();
  e.Skip();
}

void SortableList::OnSortColumnClick(wxListEvent& e) {
  const int col = e.GetColumn();
  if (col >= 0 && col < col_number_) {
    const bool ascending = ascending_[static_cast<std::size_t>(col)];
    SortByColumn(col, ascending);
    // Each column flips on its own: its first click sorts ascending, its second descending.
    ascending_[static_cast<std::size_t>(col)] = !ascending;
  }
  e.Skip();
}

void SortableList::SortByColumn(int col, bool ascending) {
  // A local context is enough, since SortItems returns only when the sorting is done.
  SortContext ctx{itemDataMap.get(), col, ascending};
  SortItems(compare_rows, reinterpret_cast<wxIntPtr>(&ctx));
}

bool SortableList::DeleteAllItems() {
  row_data_.clear();
  return wxListCtrl::DeleteAllItems();
}

void SortableList::SetRowData(long row, RowData data) {
  row_data_[static_cast<long>(GetItemData(row))] = std::move(data);
}

const RowData& SortableList::GetRowData(long row) const {
  auto it = row_data_.find(static_cast<long>(GetItemData(row)));
  if (it == row_data_.end()) throw std::out_of_range("row has no row data");
  return it->second;
}

}  // namespace ui
