// File detail records, the list rebuild and the series tiles.
#include "base/file_error.h"
#include "base/logging.h"
#include "fileops/dicom_dataset.h"
#include "ui/file_detail_record.h"
#include "ui/list_text.h"
#include "ui/series_grid.h"
#include "ui/sortable_list.h"
#include "ui/varnox_app.h"

#include <iostream>
#include <optional>

namespace ui {

// The record is stored only after it has been built, so a file that fails to read leaves no entry
// and is read again on the next rebuild.
FileDetailRecord Varnox::add_datails_to_file_detail_map(const fileops::DicomDataset& dataset,
                                                        const std::filesystem::path& file) {
  FileDetailRecord record = make_file_detail_record(dataset, file);
  file_detail_map.set(file, record);
  return record;
}

// Rebuilds rows, series maps and tiles from `files`. A record found in file_detail_map saves
// reading the file; otherwise the data set is read and its record cached for the next rebuild.
void Varnox::UpdateListCtrl() {
  varnox::log_debug("update list ctrl");
  list_ctrl->DeleteAllItems();
  auto sort_data = std::make_shared<ItemDataMap>();
  {
    // The series maps restart empty here because the loop below appends to them; old entries would
    // otherwise be counted twice.
    ProgressScope P = progress(static_cast<int>(files.size()), "Loading files");
    series_map = {};
    series_map_details = {};
    long n = 0;
    for (const auto& [f, whole_file_hash] : files) {
      // Counts files already finished: with three files the values are 0, 1 and 2.
      P.update(static_cast<int>(n));
      FileDetailRecord record;
      if (const FileDetailRecord* cached = file_detail_map.find(f)) {
        record = *cached;
        std::cout << "in map" << std::endl;
      } else {
        try {
          const fileops::DicomDataset dataset = fileops::DicomDataset::read(f);
          std::cout << "recalc" << std::endl;
          record = add_datails_to_file_detail_map(dataset, f);
        } catch (const fileops::FileNotFoundError&) {
          return;  // a listed file that vanished: stop here, quietly
        } catch (...) {
          varnox::rethrow_naming_file(f);  // unreadable, no PixelData, no SeriesInstanceUID
        }
      }
      const std::string& uid = record.series.series_instances_uid;
      try {
        if (!series_map.contains(uid)) series_map.set(uid, {});
        // Groups paths by series: two files with uid A and one with uid B give A two paths and B
        // one, which become the tile counts. The descriptions are overwritten each time, so the
        // last file of a series supplies them.
        series_map.at(uid).push_back(f);
        if (!series_map_details.contains(uid)) series_map_details.set(uid, {});
        SeriesDetails& details = series_map_details.at(uid);
        details.series_description = record.series.series_description;
        details.study_description = record.series.study_description;
        details.name = record.series.name;
      } catch (const std::exception&) {
        varnox::log_debug("Unable to get Series Instance UID: " + f.filename().string());
      }
      const std::vector<std::string> values(record.row_values.begin(), record.row_values.end());
      varnox::log_debug(list_text(values));
      (*sort_data)[n] = values;

      // Inserting at the current count appends the row and fills column 0; the loop after it sets
      // the columns from 1 on.
      const long row = list_ctrl->InsertItem(list_ctrl->GetItemCount(),
                                             wxString::FromUTF8(values[0]));
      for (int col = 1; col < static_cast<int>(values.size()); ++col)
        list_ctrl->SetItem(row, col, wxString::FromUTF8(values[static_cast<std::size_t>(col)]));
      // Ties the row to its entry in sort_data: both carry the key n, which stays with the item
      // when sorting changes its position.
      list_ctrl->SetItemData(row, n);
      list_ctrl->SetRowData(row, RowData{f, record.pixel_hash});
      if (const auto* verdict = file_duplicate_check.find(f); verdict && verdict_id_is_set(*verdict))
        list_ctrl->SetItemBackgroundColour(row, *wxRED);
      ++n;
    }
  }
  list_ctrl->UpdateData(sort_data);
  populate_series_grid();
}

// Needs both series maps filled for the same uids, as UpdateListCtrl does: at() throws for a uid
// that has no details.
void Varnox::populate_series_grid() {
  series_grid->series = {};
  for (const auto& [uid, paths] : series_map) {
    varnox::log_debug("Create series: " + uid);
    series_grid->series.emplace_back(series_map_details.at(uid).series_description,
                                     static_cast<int>(paths.size()));
  }
  series_grid->display_series();
}

}  // namespace ui
