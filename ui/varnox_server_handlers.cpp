// The application object's handlers of the server session: the Login
// button, the duplicate-check timer and the upload button.
#include "base/logging.h"
#include "server/duplicate_check.h"
#include "server/http_session.h"
#include "server/upload.h"
#include "ui/login_dialog.h"
#include "ui/varnox_app.h"

#include <iostream>
#include <stdexcept>

namespace ui {

void Varnox::Login(wxCommandEvent&) {
  auto* dialog = new server::LoginDialog({base_site_url, login_success, rqst, [this] {
                                            upload_button->Show();
                                            login_button->Hide();
                                            panel->Layout();
                                          }});
  dialog->ShowModal();
  dialog->Destroy();
}

void Varnox::check_image_hashes(wxTimerEvent&) {
  try {
    const auto outcome = server::check_image_hashes_tick(
        {base_site_url, login_success, rqst.get(), file_detail_map, file_duplicate_check,
         image_hash_check_in_progress},
        std::cout);
    if (outcome == server::TickOutcome::Asked) CallAfter(&Varnox::UpdateListCtrl);
  } catch (const std::exception& error) {
    // Not shown to the user: the next tick asks again.
    const std::string report = std::string("Duplicate check failed: ") + error.what();
    std::cerr << report << '\n';
    varnox::log_error(report);
  }
}

void Varnox::OnFileUpload(wxMouseEvent&) {
  // Not skipped: the press goes no further.
  CallAfter(&Varnox::upload);
}

void Varnox::upload() {
  if (!rqst) throw std::logic_error("upload without a logged-in session");
  const server::ProgressScope in_progress_display =
      [this](std::size_t total, const std::string& text, const auto& body) {
        ProgressScope scope = progress(static_cast<int>(total), text);
        body([&scope](std::size_t n) { scope.update(static_cast<int>(n)); });
      };
  const server::UploadLists lists = server::upload(*rqst, base_site_url, files, in_progress_display, std::cout);
  const nlohmann::ordered_json uploaded = lists.uploaded;
  const nlohmann::ordered_json duplicates = lists.duplicates;
  CallAfter([this, uploaded, duplicates] { upload_complete_message(uploaded, duplicates); });
}

void Varnox::upload_complete_message(const nlohmann::ordered_json& upload_file_list,
                                     const nlohmann::ordered_json& duplicate_file_list) {
  wxMessageBox(wxString::FromUTF8(
      server::upload_complete_text(upload_file_list.size(), duplicate_file_list.size())));
  // The next duplicate check asks about every cached file again.
  file_duplicate_check.clear();
}

}  // namespace ui
