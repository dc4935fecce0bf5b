#include "ui/series_grid.h"

#include "base/logging.h"

namespace ui {

SeriesGrid::SeriesGrid(wxWindow* parent_window)
    : wxPanel(parent_window, wxID_ANY, wxDefaultPosition, wxSize(-1, 200), wxSUNKEN_BORDER),
      parent(parent_window) {
  main_sizer = new wxBoxSizer(wxVERTICAL);
  // Four columns (the value of wxHORIZONTAL), as many rows as the tiles need.
  series_sizer = new wxGridSizer(wxHORIZONTAL);
  series_sizer->SetVGap(40);
  text = new wxStaticText(this, wxID_ANY, "SERIES TO UPLOAD");
  main_sizer->Add(text, 0);
  main_sizer->Add(series_sizer, 0);
  SetSizerAndFit(main_sizer);
}

void SeriesGrid::display_series() {
  // true destroys the tile windows as well as their sizer items; otherwise the old tiles would
  // stay on as children of the panel.
  series_sizer->Clear(true);
  for (const auto& [series_name, number] : series) {
    varnox::log_debug("add series: " + series_name);
    series_sizer->Add(new SeriesPanel(this, series_name, number), 0);
  }
  // New tiles get their places only when the sizers run again.
  Layout();
}

SeriesPanel::SeriesPanel(wxWindow* parent_window, const std::string& name, int number)
    : wxPanel(parent_window, wxID_ANY, wxDefaultPosition, wxSize(-1, 200), wxSUNKEN_BORDER),
      parent(parent_window) {
  SetBackgroundColour(*wxBLUE);
  SetForegroundColour(*wxWHITE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* name_label = new wxStaticText(this, wxID_ANY, wxString());
  name_label->SetLabelText(wxString::FromUTF8(name));  // shown as is, '&' included
  auto* count_label = new wxStaticText(this, wxID_ANY, "[" + std::to_string(number) + "]",
                                       wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
  sizer->Add(name_label, 0);
  sizer->Add(count_label, 0);
  SetSizerAndFit(sizer);
}

}  // namespace ui
