/*
 * Turns one dataset and its file path into a record of series fields, pixel hash and row texts.
 * Descriptive values may be missing and then show as dots, while an error from the series UID or
 * the pixel hash reaches the caller and no record is made.
 */
#include "ui/file_detail_record.h"

#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"

#include <exception>
#include <string_view>

namespace ui {
namespace {

// Any standard exception from the lookup gives "...", but a value that is present and empty is
// returned as it is.
std::string value_or_dots(const fileops::DicomDataset& dataset, std::string_view keyword) {
  try {
    return dataset.value(keyword);
  } catch (const std::exception&) {
    return "...";
  }
}

}  // namespace

FileDetailRecord make_file_detail_record(const fileops::DicomDataset& dataset,
                                         const std::filesystem::path& file) {
  const std::string study_description = value_or_dots(dataset, "StudyDescription");
  const std::string series_description = value_or_dots(dataset, "SeriesDescription");
  const std::string instance_number = value_or_dots(dataset, "InstanceNumber");
  const std::string name = value_or_dots(dataset, "PatientName");
  const std::string slice_location = value_or_dots(dataset, "SliceLocation");
  const std::string series_uid = dataset.value("SeriesInstanceUID");

  FileDetailRecord record;
  record.series = SeriesFields{series_uid, series_description, study_description, name};
  record.pixel_hash = fileops::pixel_hash(dataset);
  // Position matters to code that reads by index: the file name is 0, the instance number 2 and
  // the series UID 7.
  record.row_values = {file.filename().string(), study_description, instance_number, name,
                       series_description,       slice_location,    record.pixel_hash,
                       series_uid};
  return record;
}

}  // namespace ui
