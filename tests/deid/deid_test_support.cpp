/*
 * Builds engines with a known secret and date shift, and runs a DICOM file through read,
 * de-identify, save and read back. A test thus judges what reached the disk, not the data set in
 * memory, and reads it with the walking and text helpers.
 */
#include "tests/deid/deid_test_support.h"

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

namespace deidtest {

deid::Secret secret_of(std::uint8_t seed) {
  deid::Secret secret{};
  // The sum is cut to one byte: seed 1 starts at 31, seed 9 at 279 - 256 = 23.
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(seed * 31 + i);
  return secret;
}

deid::Engine fixed_engine(std::uint8_t seed, int shift_days) {
  return deid::Engine(secret_of(seed), shift_days);
}

fileops::DicomDataset deidentify_file(const deid::Engine& engine, const std::filesystem::path& input,
                                      const std::filesystem::path& output) {
  auto dataset = fileops::DicomDataset::read(input);
  engine.deidentify(dataset.dcm());
  dataset.save(output);
  return fileops::DicomDataset::read(output);
}

void visit_elements(DcmItem& item, const std::function<void(DcmElement&)>& visit) {
  for (DcmObject* obj = item.nextInContainer(nullptr); obj; obj = item.nextInContainer(obj)) {
    auto& element = static_cast<DcmElement&>(*obj);
    visit(element);
    if (element.ident() == EVR_SQ) {
      auto& sequence = static_cast<DcmSequenceOfItems&>(element);
      // The sequence was visited before its items, so a visitor meets parents first.
      for (unsigned long i = 0; i < sequence.card(); ++i) visit_elements(*sequence.getItem(i), visit);
    }
  }
}

std::string text_of(DcmElement& element) {
  OFString value;
  // A failed read gives the same "" as an empty value.
  if (element.getOFStringArray(value).bad()) return "";
  return std::string(value.c_str(), value.length());
}

std::string text_at(DcmItem& item, const DcmTagKey& tag) {
  DcmElement* element = nullptr;
  if (item.findAndGetElement(tag, element).bad() || element == nullptr) return "<missing>";
  return text_of(*element);
}

}  // namespace deidtest
