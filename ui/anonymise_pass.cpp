// The anonymise pass: every *.dcm file below the input folder into the watch folder.
#include "base/file_error.h"
#include "base/logging.h"
#include "fileops/anonymize.h"
#include "fileops/dicom_directory.h"
#include "ui/folder_listing.h"
#include "ui/list_text.h"
#include "ui/varnox_app.h"

#include <system_error>

namespace fs = std::filesystem;

namespace ui {

void Varnox::AnnonymiseFilesInDir(const fs::path& input_dir, const fs::path& output_dir) {
  varnox::log_debug("AnnonymiseFilesInDir");
  varnox::log_debug("input: " + input_dir.string() + " / output " + output_dir.string());
  std::error_code ec;
  if (!fs::is_directory(input_dir, ec)) return;
  varnox::log_debug("is dir");

  // A watch folder inside the input folder holds this pass's own copies.
  const std::vector<fs::path> found = find_dcm_files(input_dir, output_dir);
  std::vector<std::string> found_texts;
  for (const auto& path : found) found_texts.push_back(path.string());
  varnox::log_debug(list_text(found_texts));
  {
    ProgressScope P = progress(static_cast<int>(found.size()), "Annonymise files");
    for (std::size_t n = 0; n < found.size(); ++n) {
      P.update(static_cast<int>(n));
      try {
        auto [dataset, written] = fileops::anonymize_file_into(found[n], output_dir);
        add_datails_to_file_detail_map(dataset, written);
      } catch (const fileops::NotAnImageError& error) {
        // A DICOMDIR sits beside the images it indexes; it is sound, so it
        // does not stop the pass, and no copy of it is written.
        varnox::logger().warn("Skipped: {}", error.what());
        continue;
      } catch (...) {
        // The error ends the pass; the user must learn which input to take out.
        varnox::rethrow_naming_file(found[n]);
      }
    }
  }
  LoadDir(dir);
}

}  // namespace ui
