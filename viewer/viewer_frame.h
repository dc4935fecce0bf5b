#pragma once
// A window that shows one DICOM image. Constructing a ViewerFrame opens it;
// it lives on by itself until the user closes it, so nobody keeps a pointer.
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <filesystem>

namespace wxDicomViewer {

// Draws one image scaled to fit the panel (aspect ratio kept, centred) and
// redraws it whenever the panel's size changes.
class BasicDicomViewer : public wxPanel {
 public:
  BasicDicomViewer(wxWindow* parent, const wxImage& image);
  const wxImage& image() const { return image_; }
  // Where the image is drawn for the current client size.
  wxRect image_rect() const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  wxImage image_;
  wxBitmap scaled_;  // image_ at the size of image_rect(), made on demand
};

class ViewerFrame : public wxFrame {
 public:
  // Reads `path` and shows its first frame. Throws ViewerError (dicom_render.h)
  // for a file that cannot be read or holds no image, leaving no window.
  ViewerFrame(wxWindow* parent, const wxString& title, const std::filesystem::path& path,
              long style = wxDEFAULT_FRAME_STYLE);
  BasicDicomViewer* viewer() const { return viewer_; }

 private:
  wxImage loaded_;
  BasicDicomViewer* viewer_ = nullptr;
};

}  // namespace wxDicomViewer
