#include "fileops/anonymize.h"

#include "base/logging.h"
#include "deid/engine.h"
#include "fileops/dicom_directory.h"
#include "fileops/input_entries.h"
#include "platform/platform.h"

#include <system_error>

namespace fileops {
namespace {

void create_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  // One test for the usual case, a folder that is there already.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::is_directory(folder))
      throw std::filesystem::filesystem_error(
          "Cannot create folder", folder, std::make_error_code(std::errc::not_a_directory));
  }
}

// What both forms do before the copy is written: a special file is refused
// before anything is made for it, then the output folder is made and the
// input read and de-identified.
DicomDataset read_deidentified(const std::filesystem::path& file, const std::filesystem::path& folder) {
  refuse_special_file(file);
  create_folder(folder);
  DicomDataset dataset = DicomDataset::read(file);
  refuse_dicom_directory(dataset);
  anonymizer().deidentify(dataset.dcm());
  return dataset;
}

// A copy is written whole under a staging name in its own folder and only
// then gets its name from `give_name`, with a rename that never replaces a
// file: no other writer's copy is overwritten, and no half-written file ever
// bears an output name. A copy that gets no name is removed.
template <class GiveName>
std::filesystem::path write_copy(const DicomDataset& dataset, const std::filesystem::path& folder,
                                 GiveName give_name) {
  const std::filesystem::path staged = staging_path(folder);
  dataset.save(staged);  // removes its partial file when it fails
  try {
    return give_name(staged);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    throw;
  }
}

}  // namespace

std::pair<DicomDataset, std::filesystem::path> anonymize_file(
    const std::filesystem::path& file, const std::filesystem::path& new_filepath) {
  varnox::log_debug("Annonymise file, in={}, out={}", file, new_filepath);
  const std::filesystem::path folder = new_filepath.parent_path();
  DicomDataset dataset = read_deidentified(file, folder);
  write_copy(dataset, folder, [&](const std::filesystem::path& staged) {
    platform::rename_no_replace(staged, new_filepath);
    return new_filepath;
  });
  return {std::move(dataset), new_filepath};
}

std::pair<DicomDataset, std::filesystem::path> anonymize_file_into(
    const std::filesystem::path& file, const std::filesystem::path& target_dir) {
  const std::filesystem::path expected = next_output_path(target_dir);
  varnox::log_debug("Annonymise file, in={}, out={}", file, expected);
  DicomDataset dataset = read_deidentified(file, target_dir);
  std::filesystem::path written = write_copy(dataset, target_dir, [&](const std::filesystem::path& staged) {
    return move_to_free_output_name(staged, target_dir);
  });
  if (written != expected)
    varnox::log_debug("{} was taken meanwhile; the copy is {}", expected, written);
  return {std::move(dataset), std::move(written)};
}

}  // namespace fileops
