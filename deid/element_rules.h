#pragma once
// How the engine treats one element, decided from its tag, its VR and the
// profile table.
#include <dcmtk/dcmdata/dctagkey.h>
#include <dcmtk/dcmdata/dcvr.h>

namespace deid {

enum class Treatment {
  Keep,        // unchanged
  Remove,      // element removed
  Empty,       // zero length (a sequence without items)
  Dummy,       // a dummy or pseudonym valid for the VR
  NewUid,      // UIDs replaced
  NewUidUnlessClass,  // UIDs replaced unless the attribute names a class,
                      // a transfer syntax or a coding scheme
  CleanItems,  // sequence kept, its items cleaned
  DummyItems,  // sequence kept, its items cleaned and every text in them
               // replaced, also where the table names no action
  ShiftDate,   // dates moved by the engine's shift
};

// Private groups (creators included), curve data and overlay data and
// comments: removed wherever they stand.
bool removed_by_group_rule(const DcmTagKey& tag);

Treatment treatment_of(const DcmTagKey& tag, DcmEVR vr);

// The same inside the items of a sequence that gets a dummy value (a report's
// content tree, a person's identification codes): what the table leaves as
// it is gets a dummy too when it can carry free text or a name.
Treatment treatment_in_dummy_item(const DcmTagKey& tag, DcmEVR vr);

}  // namespace deid
