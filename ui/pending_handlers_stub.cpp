// Stand-ins for handlers of other areas until they land; each area deletes
// its entries when it defines the real ones.
#include "ui/varnox_app.h"

namespace ui {

// server/
void Varnox::Login(wxCommandEvent&) {}
void Varnox::check_image_hashes(wxTimerEvent&) {}
void Varnox::OnFileUpload(wxMouseEvent&) {}
void Varnox::upload() {}
void Varnox::upload_complete_message(const nlohmann::ordered_json&, const nlohmann::ordered_json&) {}

// ui/operations*.cpp
void Varnox::ShowPopupMenu(wxListEvent&) {}
void Varnox::DeleteItems(wxCommandEvent&) {}
void Varnox::ViewDicom(wxCommandEvent&) {}
void Varnox::OnDragInit(wxMouseEvent&) {}
void Varnox::ReAnnonymiseFiles(wxCommandEvent&) {}
void Varnox::ReorderFiles(wxCommandEvent&) {}

}  // namespace ui
