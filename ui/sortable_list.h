#pragma once
// The file list: a report-style list whose header clicks sort the rows by
// the clicked column's texts, looked up by row key in `itemDataMap`.
#include <wx/listctrl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Row key -> the row's values in column order.
using ItemDataMap = std::map<long, std::vector<std::string>>;

// What a row carries besides its cells.
struct RowData {
  std::filesystem::path file;
  std::string hash;
};

class SortableList : public wxListCtrl {
 public:
  // Without DATA, every list shares one empty map made once.
  SortableList(wxWindow* parent, int col_number,
               std::shared_ptr<ItemDataMap> DATA = default_data());

  // Repaints and passes the click on to the sorter and the application.
  void OnColumn(wxListEvent& e);
  wxListCtrl* GetListCtrl() { return this; }
  void UpdateData(std::shared_ptr<ItemDataMap> DATA) { itemDataMap = std::move(DATA); }

  // Sorts the rows by column `col`: texts compared as texts, ties by row key.
  // A row whose key has no sort data goes after all others, in key order.
  void SortByColumn(int col, bool ascending);

  // Also drops the row data.
  bool DeleteAllItems();
  // Row data by row index; the row must already carry its row key.
  void SetRowData(long row, RowData data);
  const RowData& GetRowData(long row) const;

  std::shared_ptr<ItemDataMap> itemDataMap;

  static std::shared_ptr<ItemDataMap> default_data();

 private:
  void OnSortColumnClick(wxListEvent& e);

  int col_number_;
  std::vector<bool> ascending_;  // per column: the direction of its next sort
  std::map<long, RowData> row_data_;  // by row key, so it follows its row
};

}  // namespace ui
