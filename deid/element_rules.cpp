#include "deid/element_rules.h"

#include "deid/profile_table.h"

#include <dcmtk/dcmdata/dcdeftag.h>

namespace deid {
namespace {

bool carries_text(DcmEVR vr) {
  switch (vr) {
    case EVR_PN: case EVR_LO: case EVR_SH: case EVR_UC: case EVR_LT: case EVR_ST: case EVR_UT: case EVR_UR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool removed_by_group_rule(const DcmTagKey& tag) {
  const Uint16 group = tag.getGroup();
  const Uint16 element = tag.getElement();
  if (group & 1) return true;
  // The mask covers a whole repeating range: 0x5002 & 0xFF00 is 0x5000. For overlays only two
  // elements go, so (6002,0010) is left to treatment_of.
  if ((group & 0xFF00) == 0x5000) return true;
  if ((group & 0xFF00) == 0x6000 && (element == 0x3000 || element == 0x4000)) return true;
  return false;
}

Treatment treatment_of(const DcmTagKey& tag, DcmEVR vr) {
  // The window shows them (examination, series tiles).
  if (tag == DCM_StudyDescription || tag == DCM_SeriesDescription) return Treatment::Keep;
  const ProfileEntry* entry = find_profile_entry(tag.getGroup(), tag.getElement());
  if (entry == nullptr) {
    if (vr == EVR_SQ) return Treatment::CleanItems;
    if (vr == EVR_UI) return Treatment::NewUidUnlessClass;
    return Treatment::Keep;
  }
  if (entry->modified_dates_option) {
    if (vr == EVR_DA || vr == EVR_DT) return Treatment::ShiftDate;
    if (vr == EVR_TM) return Treatment::Keep;
  }
  switch (entry->code) {
    case ProfileCode::X:
      return Treatment::Remove;
    // The weakest action that keeps the element, so that no required
    // element disappears.
    case ProfileCode::Z:
    case ProfileCode::XZ:
      return Treatment::Empty;
    // A dummy wherever one is allowed: some objects require these attributes
    // with a value (DeviceSerialNumber in the Enhanced General Equipment
    // module), and an empty one would make the copy invalid.
    case ProfileCode::D:
    case ProfileCode::XD:
    case ProfileCode::ZD:
    case ProfileCode::XZD:
      return vr == EVR_SQ ? Treatment::DummyItems : Treatment::Dummy;
    case ProfileCode::U:
      return Treatment::NewUid;
    case ProfileCode::XZU:
      return vr == EVR_SQ ? Treatment::CleanItems : Treatment::Empty;
  }
  return Treatment::Remove;
}

Treatment treatment_in_dummy_item(const DcmTagKey& tag, DcmEVR vr) {
  const Treatment treatment = treatment_of(tag, vr);
  // Carries the strict mode into nested sequences.
  if (treatment == Treatment::CleanItems) return Treatment::DummyItems;
  if (treatment == Treatment::Keep && carries_text(vr) &&
      find_profile_entry(tag.getGroup(), tag.getElement()) == nullptr)
    return Treatment::Dummy;
  return treatment;
}

}  // namespace deid
