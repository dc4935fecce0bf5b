/*
 * Orders DICOM files by one attribute, largest value first. All files are read before the first
 * key is formed, and an exception from reading leaves the function because it arises outside the
 * try block. Each key is a number or a text, chosen by the VR of that file's own element.
 */
#include "fileops/anonymize.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <variant>

namespace fileops {
namespace {

using SortKey = std::variant<double, std::string>;

// Numbers (DS, IS and the binary numbers) sort by value, everything else by text.
bool is_numeric_vr(const DicomDataset& dataset, std::string_view keyword) {
  DcmTag tag;
  const std::string name(keyword);
  if (DcmTag::findTagFromName(name.c_str(), tag).bad()) throw ElementNotFoundError(name);
  DcmElement* element = nullptr;
  auto& ds = *const_cast<DicomDataset&>(dataset).dcm().getDataset();
  if (ds.findAndGetElement(tag, element).bad() || !element) throw ElementNotFoundError(name);
  switch (element->getVR()) {
    case EVR_DS: case EVR_IS: case EVR_US: case EVR_SS: case EVR_UL: case EVR_SL: case EVR_FL:
    case EVR_FD:
      return true;
    default:
      return false;
  }
}

// In a mixed list the variant compares its alternative first, so in descending order text keys
// come before numbers. As numbers 10 precedes 9; as text "9" precedes "10".
SortKey sort_key(const DicomDataset& dataset, std::string_view keyword) {
  if (is_numeric_vr(dataset, keyword)) return dataset.numeric_value(keyword);
  return dataset.value(keyword);
}

}  // namespace

std::vector<std::filesystem::path> order_files_by_dicom_attribute(
    const std::vector<std::filesystem::path>& paths, std::string_view dicom_attribute) {
  std::vector<std::pair<std::filesystem::path, DicomDataset>> pairs;
  pairs.reserve(paths.size());
  for (const auto& path : paths) pairs.emplace_back(path, DicomDataset::read(path));

  // Keys carry an index into pairs, so sorting does not move the data sets.
  std::vector<std::pair<SortKey, std::size_t>> keys;
  try {
    for (std::size_t i = 0; i < pairs.size(); ++i)
      keys.emplace_back(sort_key(pairs[i].second, dicom_attribute), i);
  } catch (const ElementNotFoundError&) {
    // One file without the element is enough to give up sorting and keep the input order for all.
    return paths;
  }
  // Largest first; equal values keep their input order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::filesystem::path> ordered;
  for (const auto& [key, index] : keys) ordered.push_back(pairs[index].first);
  return ordered;
}

}  // namespace fileops
