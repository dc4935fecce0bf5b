/*
 * Cleans one DICOM file in place. A Walker goes through the data set recursively, picks a
 * treatment for each element from its tag and VR, and removes, empties, rewrites or keeps it. It
 * works with the engine's secret and date shift, so files handled by one engine get matching
 * pseudonyms, UIDs and dates. The data set must be finished before the meta header, which takes
 * its SOP class and instance UID from the cleaned result. A failed step throws and leaves the file
 * partly changed.
 */
#include "deid/engine.h"

#include "deid/content_uid.h"
#include "deid/date_shift.h"
#include "deid/element_rules.h"
#include "deid/meta_sop_class.h"
#include "deid/overlay_planes.h"
#include "deid/provenance.h"
#include "deid/pseudonyms.h"
#include "deid/text_values.h"
#include "deid/uid_mapping.h"
#include "deid/vr_dummies.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace deid {
namespace {

// Whole days by which a fresh engine moves dates: one to ten years back.
constexpr int kMinShiftDays = 365;
constexpr int kMaxShiftDays = 3652;

// The size must fit an int, the length type of RAND_bytes; the callers here ask for 32 and 4
// bytes.
void random_bytes(std::uint8_t* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1)
    throw std::runtime_error("the system's secure random source failed");
}

Secret fresh_secret() {
  Secret secret{};
  random_bytes(secret.data(), secret.size());
  return secret;
}

// Returns -365 to -3652, both ends included. The span is 3288 days, so a drawn 0 gives -365 and
// 3287 gives -3652. The limit is a multiple of 3288; values from it upwards are drawn again, since
// they would favour the smallest shifts.
int fresh_shift() {
  constexpr std::uint32_t span = kMaxShiftDays - kMinShiftDays + 1;
  // Rejection sampling keeps every shift equally likely.
  constexpr std::uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  std::uint32_t value = 0;
  do {
    random_bytes(reinterpret_cast<std::uint8_t*>(&value), sizeof value);
  } while (value >= limit);
  return -static_cast<int>(kMinShiftDays + value % span);
}

// Empty parts are kept, so positions survive the round trip through join_values: "A\\B" gives "A",
// "" and "B", and an empty text gives one empty value.
std::vector<std::string> split_values(const std::string& text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\\', start);
    values.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return values;
}

std::string join_values(const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text.push_back('\\');
    text += values[i];
  }
  return text;
}

// A backslash is an ordinary character in these VRs, not a separator, so splitting would cut one
// text into several pseudonyms.
bool single_valued_text(DcmEVR vr) {
  return vr == EVR_LT || vr == EVR_ST || vr == EVR_UT || vr == EVR_UR;
}

// Texts whose dummy is a pseudonym of the original (a URI gets a fixed dummy).
bool text_vr(DcmEVR vr) {
  return vr == EVR_LO || vr == EVR_SH || vr == EVR_UC || vr == EVR_LT || vr == EVR_ST || vr == EVR_UT;
}

// Attributes whose UIDs name a class, a transfer syntax or a coding scheme:
// they stay even when the standard does not register them (a vendor's
// private SOP class).
bool names_a_class(DcmElement& element) {
  // The keyword view points into this local tag, which must therefore outlive the suffix tests.
  // The name comes from the data dictionary, so a tag unknown there matches no suffix and its UIDs
  // are replaced.
  DcmTag tag(element.getTag());
  const std::string_view keyword = tag.getTagName();
  auto ends_with = [&keyword](std::string_view suffix) {
    return keyword.size() >= suffix.size() && keyword.substr(keyword.size() - suffix.size()) == suffix;
  };
  return ends_with("ClassUID") || ends_with("TransferSyntaxUID") || ends_with("CodingSchemeUID") ||
         ends_with("SOPClassesInStudy");
}

// The message carries the tag and the status text but not the element's value, which may identify
// a patient.
void check(const OFCondition& status, DcmElement& element, const char* what) {
  if (status.bad())
    throw std::runtime_error(std::string("cannot ") + what + " " + element.getTag().toString().c_str() +
                             ": " + status.text());
}

class Walker {
 public:
  // Keeps a reference to the secret, so the Walker must not outlive the engine that owns it.
  Walker(const Secret& secret, int shift) : secret_(secret), shift_(shift) {}

  // `dummy_texts`: the item belongs to a sequence that gets a dummy value.
  void clean_item(DcmItem& item, bool dummy_texts = false) const {
    // Runs before the pointers are collected; afterwards the list would hold overlay elements that
    // are already deleted.
    remove_overlay_planes_with_data(item);
    // The elements are listed first because removing one during the iteration would disturb the
    // item's cursor.
    std::vector<DcmObject*> elements;
    for (DcmObject* obj = item.nextInContainer(nullptr); obj; obj = item.nextInContainer(obj))
      elements.push_back(obj);
    for (DcmObject* obj : elements) {
      auto* element = static_cast<DcmElement*>(obj);
      const DcmTagKey tag = element->getTag();
      // The group rule comes first and so overrides both tag lookups, also inside dummy items.
      const Treatment treatment = removed_by_group_rule(tag) ? Treatment::Remove
                                  : dummy_texts ? treatment_in_dummy_item(tag, element->ident())
                                                : treatment_of(tag, element->ident());
      if (treatment == Treatment::Remove) {
        // remove() only detaches the element and hands over ownership, so it must be deleted here.
        delete item.remove(obj);
        continue;
      }
      apply(*element, treatment);
    }
  }

  // Empty and standard UIDs come back trimmed but otherwise unchanged. Others depend only on the
  // secret and the trimmed text, so padding makes no difference and references between files still
  // match.
  std::string new_uid(std::string_view value) const {
    const std::string_view uid = trimmed(value);
    if (uid.empty() || is_standard_uid(uid)) return std::string(uid);
    return derived_uid(secret_, uid);
  }

 private:
  // The VR is the one stored in the file, which may differ from the one usual for the tag, so
  // several cases fall back to emptying the element. Remove does nothing here because clean_item
  // has already dealt with it.
  void apply(DcmElement& element, Treatment treatment) const {
    const DcmEVR vr = element.ident();
    switch (treatment) {
      case Treatment::Keep:
      case Treatment::Remove:
        return;
      case Treatment::Empty:
        // The patient's name gets a pseudonym even where the treatment asks for an empty value;
        // other names are emptied.
        if (vr == EVR_PN && element.getTag() == DCM_PatientName) return replace_names(element);
        if (vr == EVR_SQ) return static_cast<DcmSequenceOfItems&>(element).clear(), void();
        check(element.clear(), element, "empty");
        return;
      case Treatment::Dummy:
        if (vr == EVR_PN) return replace_names(element);
        if (vr == EVR_UI) return replace_uids(element);
        if (text_vr(vr)) return replace_identifiers(element);
        check(put_dummy(element), element, "replace");
        return;
      case Treatment::NewUid:
        // An element not stored as UI cannot be rewritten as a list of UIDs, so its value is
        // dropped instead of kept.
        if (vr == EVR_UI) return replace_uids(element);
        check(element.clear(), element, "empty");
        return;
      case Treatment::NewUidUnlessClass:
        if (!names_a_class(element)) replace_uids(element);
        return;
      case Treatment::CleanItems:
      case Treatment::DummyItems:
        if (vr == EVR_SQ) {
          // The list's own cursor: fetching item i by index walks from the start.
          auto& sequence = static_cast<DcmSequenceOfItems&>(element);
          // Recursion reaches nested sequences at any depth. The dummy flag follows this
          // sequence's own treatment and is not inherited from the enclosing item.
          for (DcmObject* item = sequence.nextInContainer(nullptr); item; item = sequence.nextInContainer(item))
            clean_item(static_cast<DcmItem&>(*item), treatment == Treatment::DummyItems);
        } else {
          check(element.clear(), element, "empty");
        }
        return;
      case Treatment::ShiftDate:
        return shift_dates(element);
    }
  }

  // Reads all values as one text, replaces them one by one and writes them back in the same order
  // and number. An element without a value stays as it is.
  template <typename Replace>
  void replace_each_value(DcmElement& element, Replace replace) const {
    OFString text;
    // A value that cannot be read must not stay by accident.
    check(element.getOFStringArray(text), element, "read");
    if (text.empty()) return;
    const std::string original(text.c_str(), text.length());
    std::vector<std::string> values;
    if (single_valued_text(element.ident()))
      values.push_back(original);
    else
      values = split_values(original);
    for (auto& value : values) value = replace(value);
    const std::string result = join_values(values);
    check(element.putString(result.c_str(), static_cast<Uint32>(result.size())), element, "replace");
  }

  void replace_names(DcmElement& element) const {
    replace_each_value(element, [this](const std::string& value) {
      // A blank name stays blank; otherwise all nameless records would share a pseudonym and look
      // like one person.
      return normalized_person_name(value).empty() ? std::string() : pseudonym_person_name(secret_, value);
    });
  }

  void replace_identifiers(DcmElement& element) const {
    replace_each_value(element, [this](const std::string& value) {
      return trimmed(value).empty() ? std::string() : pseudonym_identifier(secret_, value);
    });
  }

  void replace_uids(DcmElement& element) const {
    replace_each_value(element, [this](const std::string& value) { return new_uid(value); });
  }

  // DA values go through shift_date, other VRs through shift_datetime. A value for which no
  // shifted date comes back becomes empty, so the original date does not remain.
  void shift_dates(DcmElement& element) const {
    const bool is_date = element.ident() == EVR_DA;
    replace_each_value(element, [&](const std::string& value) {
      const auto moved = is_date ? shift_date(value, shift_) : shift_datetime(value, shift_);
      return moved.value_or(std::string());
    });
    // A value left with only empty parts becomes zero length.
    OFString text;
    // Two dates that both became empty are joined as a lone backslash, which is cleared here; one
    // surviving date keeps the separators and its position.
    if (element.getOFStringArray(text).good() &&
        text.find_first_not_of("\\") == OFString_npos && !text.empty())
      check(element.clear(), element, "empty");
  }

  const Secret& secret_;
  int shift_;
};

// Meta elements that name the sending and receiving stations or carry
// private data.
const DcmTagKey kMetaRemoved[] = {
    DCM_SourceApplicationEntityTitle, DCM_SendingApplicationEntityTitle,
    DCM_ReceivingApplicationEntityTitle, DCM_PrivateInformationCreatorUID, DCM_PrivateInformation,
};

}  // namespace

// The random secret is held only in this object, so another fresh engine gives the same patient
// different pseudonyms.
Engine::Engine() : secret_(fresh_secret()), date_shift_days_(fresh_shift()) {}

Engine::Engine(const std::array<std::uint8_t, 32>& secret, int date_shift_days)
    : secret_(secret), date_shift_days_(date_shift_days) {}

void Engine::deidentify(DcmFileFormat& file) const {
  DcmDataset& dataset = *file.getDataset();
  const Walker walker(secret_, date_shift_days_);
  // The record is written after the walk, so that the walk does not treat the record's own
  // elements.
  walker.clean_item(dataset);
  record_deidentification(dataset);

  DcmMetaInfo& meta = *file.getMetaInfo();
  // remove() returns null for an absent tag, and deleting null does nothing.
  for (const auto& tag : kMetaRemoved) delete meta.remove(tag);
  match_meta_sop_class(file);
  // The meta header names the instance that the data set now is. A data set
  // without an instance UID gets one that is derived as well: the writer
  // would otherwise invent a random one at every save, and one input would no
  // longer give one output.
  OFString sop_instance;
  std::string instance;
  OFString old;
  // A UID found here has already been through the walk. It is copied as it stands, since deriving
  // it again would break references to it from other files.
  if (dataset.findAndGetOFString(DCM_SOPInstanceUID, sop_instance).good() && !sop_instance.empty()) {
    instance = sop_instance.c_str();
  } else {
    // The old meta UID gets the same mapping as references to it elsewhere; only without one does
    // the UID come from the cleaned content.
    if (meta.findAndGetOFString(DCM_MediaStorageSOPInstanceUID, old).good() && !old.empty())
      instance = walker.new_uid(old.c_str());
    else
      instance = content_uid(secret_, dataset);
    const OFCondition status = dataset.putAndInsertString(DCM_SOPInstanceUID, instance.c_str());
    if (status.bad()) throw std::runtime_error(std::string("cannot set SOPInstanceUID: ") + status.text());
  }
  const OFCondition status = meta.putAndInsertString(DCM_MediaStorageSOPInstanceUID, instance.c_str());
  if (status.bad())
    throw std::runtime_error(std::string("cannot set MediaStorageSOPInstanceUID: ") + status.text());
}

}  // namespace deid
