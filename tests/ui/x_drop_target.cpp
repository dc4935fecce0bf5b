// A window "DropTarget" that takes a drop of text/uri-list, as a file
// manager's window does, and writes the dropped bytes unchanged to the file
// named by its one argument; then it ends. It opens at 500,100 so that it
// lies beside a main window at the top left of the screen.
#include <wx/dnd.h>
#include <wx/wx.h>

#include <fstream>
#include <string>

namespace {

class UriListTarget : public wxDropTarget {
 public:
  explicit UriListTarget(std::string out)
      : wxDropTarget(new wxCustomDataObject(wxDataFormat("text/uri-list"))), out_(std::move(out)) {}

  wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override {
    if (!GetData()) return wxDragNone;
    const auto* data = static_cast<wxCustomDataObject*>(GetDataObject());
    std::ofstream(out_, std::ios::binary)
        .write(static_cast<const char*>(data->GetData()), static_cast<std::streamsize>(data->GetSize()));
    wxTheApp->CallAfter([] { wxTheApp->GetTopWindow()->Close(true); });
    return def == wxDragMove ? wxDragCopy : def;  // never let the source delete its files
  }

 private:
  std::string out_;
};

class DropTargetApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc != 2) return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "DropTarget", wxPoint(500, 100), wxSize(300, 300));
    frame->SetDropTarget(new UriListTarget(argv[1].utf8_string()));
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(DropTargetApp);
