#include "deid/meta_sop_class.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace deid {
namespace {

// The UID text of the element, without the padding of its stored value.
std::optional<std::string> uid_value(DcmElement& element) {
  std::string text;
  if (element.ident() == EVR_UI) {
    OFString value;
    if (element.getOFString(value, 0).bad()) return std::nullopt;
    text.assign(value.c_str(), value.length());
  } else {
    // Bytes as stored (UN, OB): the UID's characters.
    Uint8* bytes = nullptr;
    if (element.getLength() == 0 || element.getUint8Array(bytes).bad() || bytes == nullptr)
      return std::nullopt;
    text.assign(reinterpret_cast<const char*>(bytes), element.getLength());
  }
  const auto end = text.find_last_not_of(std::string(" \0", 2));
  if (end == std::string::npos) return std::nullopt;
  text.erase(end + 1);
  // Anything but a UID (digits and dots, at most 64 characters) is left as
  // the file has it.
  if (text.size() > 64 || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  return text;
}

void check(const OFCondition& status, const char* what) {
  if (status.bad()) throw std::runtime_error(std::string("cannot set ") + what + ": " + status.text());
}

}  // namespace

void match_meta_sop_class(DcmFileFormat& file) {
  DcmDataset& dataset = *file.getDataset();
  DcmElement* element = nullptr;
  if (dataset.findAndGetElement(DCM_SOPClassUID, element).bad() || element == nullptr) return;
  const std::optional<std::string> sop_class = uid_value(*element);
  if (!sop_class) return;
  if (element->ident() != EVR_UI) check(dataset.putAndInsertString(DCM_SOPClassUID, sop_class->c_str()), "SOPClassUID");
  check(file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, sop_class->c_str()),
        "MediaStorageSOPClassUID");
}

}  // namespace deid
