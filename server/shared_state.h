#pragma once
// The state that the main window and the server session share; it keeps the
// namespace of the window, whose code names it most.
#include "server/ordered_map.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

namespace ui {

struct PathHash {
  std::size_t operator()(const std::filesystem::path& p) const {
    return std::filesystem::hash_value(p);
  }
};

// The series fields of a file detail record.
struct SeriesFields {
  std::string series_instances_uid;
  std::string series_description;
  std::string study_description;
  std::string name;
};

// One file's detail record: the eight column texts (Filename, Examination,
// Instance Number, Name, Series Description, Slice location, Hash, Series
// Instance UID), the pixel hash and the series fields.
struct FileDetailRecord {
  std::array<std::string, 8> row_values;
  std::string pixel_hash;
  SeriesFields series;
};

// Listed files: path -> whole-file hash, in folder-scan order.
using FileMap = OrderedMap<std::filesystem::path, std::string, PathHash>;
// The detail cache: path -> record.
using FileDetailMap = OrderedMap<std::filesystem::path, FileDetailRecord, PathHash>;
// Duplicate verdicts, stored whole as the site sent them: path -> JSON value.
using VerdictMap = OrderedMap<std::filesystem::path, nlohmann::ordered_json, PathHash>;

// A verdict's "id" counts as set unless it is null, false, 0 or an empty
// text, array or object. Throws when the verdict has no "id".
bool verdict_id_is_set(const nlohmann::ordered_json& verdict);

}  // namespace ui
