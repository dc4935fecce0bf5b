#include "viewer/viewer_frame.h"

#include "viewer/dicom_render.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstring>

namespace wxDicomViewer {

namespace {

wxImage to_wx_image(const RgbImage& rgb) {
  // The false skips zeroing the buffer, since the copy below fills it; both sides hold packed RGB
  // rows.
  wxImage image(static_cast<int>(rgb.width), static_cast<int>(rgb.height), false);
  std::memcpy(image.GetData(), rgb.rgb.data(), rgb.rgb.size());
  return image;
}

// A window narrower than this cuts its title between the title bar's buttons,
// and a small image is hard to read.
constexpr int kSmallestSide = 320;

// The first window size: the image at its own size, shrunk to fit within
// three quarters of the screen it opens on, and never smaller than
// kSmallestSide either way (the panel scales the image up to fill it).
wxSize initial_client_size(const wxImage& image) {
  const wxRect area = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
  const double limit_w = area.width * 0.75, limit_h = area.height * 0.75;
  const double scale = std::min({1.0, limit_w / image.GetWidth(), limit_h / image.GetHeight()});
  return {std::max(kSmallestSide, static_cast<int>(image.GetWidth() * scale)),
          std::max(kSmallestSide, static_cast<int>(image.GetHeight() * scale))};
}

}  // namespace

BasicDicomViewer::BasicDicomViewer(wxWindow* parent, const wxImage& image)
    : wxPanel(parent, wxID_ANY), image_(image) {
  // wxAutoBufferedPaintDC requires this style; OnPaint then clears the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &BasicDicomViewer::OnPaint, this);
  Bind(wxEVT_SIZE, &BasicDicomViewer::OnSize, this);
}

wxRect BasicDicomViewer::image_rect() const {
  const wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) return {};
  // The smaller ratio keeps both sides inside the panel: a 512x512 image in an 800x600 client
  // scales by 1.171875 to 600x600, placed at (100, 0).
  const double scale = std::min(static_cast<double>(client.x) / image_.GetWidth(),
                                static_cast<double>(client.y) / image_.GetHeight());
  const int w = std::max(1, static_cast<int>(image_.GetWidth() * scale));
  const int h = std::max(1, static_cast<int>(image_.GetHeight() * scale));
  return {(client.x - w) / 2, (client.y - h) / 2, w, h};
}

void BasicDicomViewer::OnSize(wxSizeEvent& event) {
  scaled_ = wxBitmap();
  Refresh();
  event.Skip();
}

void BasicDicomViewer::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  const wxRect where = image_rect();
  if (where.IsEmpty()) return;
  // Scaling is costly, so repaints at an unchanged size reuse the bitmap. It starts from image_
  // each time, so quality loss never accumulates.
  if (!scaled_.IsOk() || scaled_.GetSize() != where.GetSize())
    scaled_ = wxBitmap(image_.Scale(where.width, where.height, wxIMAGE_QUALITY_HIGH));
  dc.DrawBitmap(scaled_, where.GetTopLeft());
}

ViewerFrame::ViewerFrame(wxWindow* parent, const wxString& title, const std::filesystem::path& path,
                         long style)
    : wxFrame(), loaded_(to_wx_image(render_first_frame(path))) {
  // Two-step creation: the window exists only once the image has been read.
  Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style);
  viewer_ = new BasicDicomViewer(this, loaded_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(viewer_, 1, wxEXPAND);
  SetSizer(sizer);
  SetClientSize(initial_client_size(loaded_));
  Show();
}

}  // namespace wxDicomViewer
