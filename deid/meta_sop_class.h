#pragma once
// The meta header's SOP class, kept equal to the data set's.
class DcmFileFormat;

namespace deid {

// Sets MediaStorageSOPClassUID to the data set's SOPClassUID, whatever VR
// the file stored that element with. A SOPClassUID stored as anything but UI
// (explicit VR "UN") is rewritten as UI with the same value: DCMTK's writer
// reads only a UI element there and otherwise puts its own private class
// into the meta header. A data set without a SOPClassUID value, or with one
// that is no UID, is left as it is.
void match_meta_sop_class(DcmFileFormat& file);

}  // namespace deid
