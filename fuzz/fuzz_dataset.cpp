// Arbitrary bytes as a DICOM file: read, the detail record's reads,
// de-identify, save, read the copy back.
#include "deid/engine.h"
#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"
#include "fuzz/support.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <array>
#include <exception>

namespace {

const fileops::DicomDataset* touch_detail_elements(const fileops::DicomDataset& dataset) {
  for (const char* keyword : {"StudyDescription", "SeriesDescription", "InstanceNumber",
                              "PatientName", "SliceLocation", "SeriesInstanceUID"}) {
    try {
      (void)dataset.value(keyword);
    } catch (const std::exception&) {
    }
  }
  try {
    (void)fileops::pixel_hash(dataset);
  } catch (const std::exception&) {
  }
  return &dataset;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::quiet_libraries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const deid::Engine engine(std::array<std::uint8_t, 32>{7, 7, 7}, 42);
  static const auto input = fuzzsupport::scratch_file("in.dcm");
  static const auto output = fuzzsupport::scratch_file("out.dcm");
  fuzzsupport::write_file(input, data, size);
  try {
    fileops::DicomDataset dataset = fileops::DicomDataset::read(input);
    touch_detail_elements(dataset);
    engine.deidentify(dataset.dcm());
    touch_detail_elements(dataset);
    dataset.save(output);
    touch_detail_elements(fileops::DicomDataset::read(output));
  } catch (const std::exception&) {
    // Errors are the expected answer to most inputs; only faults matter here.
  }
  return 0;
}
