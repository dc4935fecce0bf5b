#pragma once
// Dummy values valid for a VR, for elements whose value is replaced rather
// than emptied and that get no pseudonym.
#include <dcmtk/dcmdata/dcerror.h>

class DcmElement;

namespace deid {

OFCondition put_dummy(DcmElement& element);

}  // namespace deid
