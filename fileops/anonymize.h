#pragma once
// De-identification of files, the output naming rule and the command
// "annonymise".
#include "fileops/dicom_dataset.h"
#include "fileops/output_naming.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deid { class Engine; }

namespace fileops {

// The run's one engine. create_anonymizer() makes it at start-up;
// replace_anonymizer() swaps in a fresh one (re-anonymise).
void create_anonymizer();
void replace_anonymizer();
const deid::Engine& anonymizer();

// Reads `file`, de-identifies it with the current engine, saves it to
// `new_filepath` (creating its folder) and returns (data set, new_filepath).
// A copy never replaces a file: an existing `new_filepath` is an error
// (file_exists), and a failed save leaves no file behind.
// A DICOMDIR is refused with NotAnImageError (fileops/dicom_directory.h)
// before anything is written.
std::pair<DicomDataset, std::filesystem::path> anonymize_file(
    const std::filesystem::path& file, const std::filesystem::path& new_filepath);

// The same into the first free output name of target_dir, safe against
// other writers filling the folder at the same time: returns (data set, the
// name the copy got).
std::pair<DicomDataset, std::filesystem::path> anonymize_file_into(
    const std::filesystem::path& file, const std::filesystem::path& target_dir);

// Opens the window of the command "annonymise" on its folder and output folder.
using AnnonymiseWindow = std::function<void(const std::filesystem::path& input_dir,
                                            const std::filesystem::path& output_dir, bool dev)>;

// The command "annonymise", inside the error-catching wrapper: any error is
// logged with its stack trace and no value is returned. With run_gui it
// records its arguments and calls open_window instead of making copies; the
// command line's form, which opens the main window, is in app/.
std::optional<std::filesystem::path> annonymise(const std::filesystem::path& path,
                                                const std::filesystem::path& output_dir,
                                                bool run_gui, bool file_list, bool dev,
                                                const AnnonymiseWindow& open_window);

// Splits a list file's text at every line break; lines untrimmed, blank lines kept.
std::vector<std::string> split_list_file_lines(std::string_view text);

std::vector<std::filesystem::path> order_files_by_dicom_attribute(
    const std::vector<std::filesystem::path>& paths,
    std::string_view dicom_attribute = "SliceLocation");

}  // namespace fileops
