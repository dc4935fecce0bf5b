// Dragging every listed file out of the main window.
#include "ui/operations.h"
#include "ui/varnox_app.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <filesystem>
#include <string>

namespace ui {

std::unique_ptr<wxFileDataObject> make_drag_data(const FileMap& files) {
  auto data = std::make_unique<wxFileDataObject>();
  // Through UTF-8: the toolkit's default conversion of a narrow text follows
  // the C locale and turns any name beyond plain ASCII into an empty one.
  // Absolute paths: the toolkit turns only those into the file URIs that a
  // drop target reads, and a relative watch folder lists relative paths.
  for (const auto& [path, hash] : files) {
    const std::u8string name = std::filesystem::absolute(path).u8string();
    data->AddFile(wxString::FromUTF8(reinterpret_cast<const char*>(name.data()), name.size()));
  }
  return data;
}

void Varnox::OnDragInit(wxMouseEvent&) {
  // The press is not passed on: the button never sees it. What the drop
  // target does with the files (copy or move) is not looked at.
  const std::unique_ptr<wxFileDataObject> data = make_drag_data(files);
  wxDropSource source(panel);
  source.SetData(*data);
  source.DoDragDrop(wxDrag_AllowMove);
}

}  // namespace ui
