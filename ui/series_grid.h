#pragma once
// The series grid: "SERIES TO UPLOAD" above one blue tile per series, each
// with the series' name and its file count in square brackets.
#include <wx/wx.h>

#include <string>
#include <utility>
#include <vector>

namespace ui {

class SeriesGrid : public wxPanel {
 public:
  explicit SeriesGrid(wxWindow* parent);
  // Replaces every tile by one new tile per pair of `series`, in order.
  void display_series();

  wxWindow* parent;
  wxBoxSizer* main_sizer;
  wxGridSizer* series_sizer;
  wxStaticText* text;
  std::vector<std::pair<std::string, int>> series;
};

class SeriesPanel : public wxPanel {
 public:
  SeriesPanel(wxWindow* parent, const std::string& name, int number);
  wxWindow* parent;
};

}  // namespace ui
