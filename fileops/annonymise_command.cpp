// The command "annonymise": a folder, a list file or one file, into IMG_nnn.dcm.
#include "fileops/anonymize.h"
#include "fileops/input_entries.h"

#include "base/error_wrapper.h"
#include "base/logging.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fileops {
namespace {

// Lines become paths as they stand: a relative one is not joined to the list file's folder.
std::vector<std::filesystem::path> list_file_paths(const std::filesystem::path& list_file) {
  std::string text;
  {
    std::ifstream in(list_file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open the list file " + list_file.string());
    std::ostringstream content;
    // For an empty file this inserts nothing and sets failbit on content; str() still returns an
    // empty string, so no error is raised here.
    content << in.rdbuf();
    text = content.str();
  }  // closed before the first input is processed
  std::vector<std::filesystem::path> paths;
  for (const std::string& line : split_list_file_lines(text)) paths.emplace_back(line);
  return paths;
}

std::string argument_map(const std::filesystem::path& path, const std::filesystem::path& output_dir,
                         bool run_gui, bool file_list, bool dev) {
  nlohmann::ordered_json map;
  map["path"] = path.string();
  map["output_dir"] = output_dir.string();
  map["run_gui"] = run_gui;
  map["file_list"] = file_list;
  map["dev"] = dev;
  // Indent -1 keeps the map on one line. With the replace handler, bytes that are not valid UTF-8,
  // as a file name may hold, become U+FFFD; the default handler would throw and end the command
  // over a log message.
  return map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Returns the path written for the last input, or nullopt when a window was opened or the path is
// neither a folder nor a regular file. file_list counts only for a regular file; a folder ignores
// it.
std::optional<std::filesystem::path> annonymise_unwrapped(const std::filesystem::path& path,
                                                          const std::filesystem::path& output_dir,
                                                          bool run_gui, bool file_list, bool dev,
                                                          const AnnonymiseWindow& open_window) {
  varnox::log_debug(argument_map(path, output_dir, run_gui, file_list, dev));
  if (run_gui) {
    open_window(path, output_dir, dev);
    return std::nullopt;
  }
  std::vector<std::filesystem::path> inputs;
  if (std::filesystem::is_directory(path)) {
    // Taken whole before anything is written: new files in the same folder are not inputs.
    inputs = dcm_entries(path);
  } else if (std::filesystem::is_regular_file(path) && file_list) {
    inputs = list_file_paths(path);
  } else if (std::filesystem::is_regular_file(path)) {
    inputs = {path};
  } else {
    std::cout << "Invalid path" << std::endl;
    return std::nullopt;
  }
  // Without this check an empty folder would return an empty path, which a caller could take for a
  // result.
  if (inputs.empty()) throw std::runtime_error("No input files in " + path.string());
  std::filesystem::path last;
  // Inputs run one by one in order, and a throw skips the rest while earlier outputs stay. With
  // three inputs, the third one's path is returned.
  for (const auto& file : inputs) last = anonymize_file_into(file, output_dir).second;
  return last;
}

}  // namespace

std::optional<std::filesystem::path> annonymise(const std::filesystem::path& path,
                                                const std::filesystem::path& output_dir,
                                                bool run_gui, bool file_list, bool dev,
                                                const AnnonymiseWindow& open_window) {
  return varnox::call_catching_errors("annonymise", annonymise_unwrapped, path, output_dir,
                                      run_gui, file_list, dev, open_window);
}

}  // namespace fileops
