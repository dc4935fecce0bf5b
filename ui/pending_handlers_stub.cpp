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

}  // namespace ui
