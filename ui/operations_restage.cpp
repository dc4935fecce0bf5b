// Re-anonymise and reorder: every listed file leaves the watch folder for a
// staging folder and comes back under its new name.
#include "fileops/anonymize.h"
#include "ui/operations.h"
#include "ui/operations_staging.h"
#include "ui/varnox_app.h"

#include <system_error>

namespace fs = std::filesystem;

namespace ui {

void Varnox::ReAnnonymiseFiles(wxCommandEvent&) {
  fileops::replace_anonymizer();
  const fs::path tempdir = fs::temp_directory_path();
  carry_out(stage_reanonymised(files_in_display_order(*list_ctrl), tempdir, dir));
  LoadDir(dir, true);
}

void Varnox::ReorderFiles(wxCommandEvent&) {
  const fs::path staging = make_staging_folder(fs::temp_directory_path());
  struct DropWhenEmpty {
    fs::path folder;
    // A folder that still holds staged files after an error stays.
    ~DropWhenEmpty() {
      std::error_code ignored;
      fs::remove(folder, ignored);
    }
  } drop{staging};
  carry_out(stage_in_order(files_in_display_order(*list_ctrl), staging, dir));
  LoadDir(dir, true);
}

}  // namespace ui
