#pragma once
// Helpers shared by the engine's tests.
#include "deid/engine.h"
#include "deid/keyed_hash.h"
#include "fileops/dicom_dataset.h"

#include <dcmtk/dcmdata/dctagkey.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class DcmElement;
class DcmItem;

namespace deidtest {

deid::Secret secret_of(std::uint8_t seed);
deid::Engine fixed_engine(std::uint8_t seed = 1, int shift_days = -100);

// Reads `input`, de-identifies it with `engine`, saves it to `output` and
// returns the saved file read back.
fileops::DicomDataset deidentify_file(const deid::Engine& engine, const std::filesystem::path& input,
                                      const std::filesystem::path& output);

// Every element of the item and of the items of its sequences, at any depth.
void visit_elements(DcmItem& item, const std::function<void(DcmElement&)>& visit);

// The element's value as text ("" when it has none).
std::string text_of(DcmElement& element);

// The value of a tag directly in `item`; "<missing>" when there is no such element.
std::string text_at(DcmItem& item, const DcmTagKey& tag);

}  // namespace deidtest
