// Dragging every listed file out of the main window.
#include "ui/operations.h"
#include "ui/varnox_app.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>

namespace ui {

std::unique_ptr<wxFileDataObject> make_drag_data(const FileMap& files) {
  auto data = std::make_unique<wxFileDataObject>();
  for (const auto& [path, hash] : files) data->AddFile(wxString(path.native()));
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
