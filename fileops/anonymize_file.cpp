#include "fileops/anonymize.h"

#include "app/logging.h"
#include "deid/engine.h"
#include "fileops/input_entries.h"

#include <system_error>

namespace fileops {

std::pair<DicomDataset, std::filesystem::path> anonymize_file(
    const std::filesystem::path& file, const std::filesystem::path& new_filepath) {
  varnox::log_debug("Annonymise file, in={}, out={}", file, new_filepath);
  refuse_special_file(file);  // before anything is made for it
  const std::filesystem::path folder = new_filepath.parent_path();
  std::error_code ignored;
  // One test for the usual case, a folder that is there already.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::is_directory(folder))
      throw std::filesystem::filesystem_error(
          "Cannot create folder", folder, std::make_error_code(std::errc::not_a_directory));
  }
  DicomDataset dataset = DicomDataset::read(file);
  anonymizer().deidentify(dataset.dcm());
  dataset.save(new_filepath);
  return {std::move(dataset), new_filepath};
}

}  // namespace fileops
