/*
 * Overwrites an element's value with a fixed placeholder that suits its value representation. One
 * switch on DCMTK's ident() picks both the value and the put call, and the condition from that
 * call goes straight back to the caller.
 */
#include "deid/vr_dummies.h"

#include <dcmtk/dcmdata/dcelem.h>

#include <array>

namespace deid {

OFCondition put_dummy(DcmElement& element) {
  switch (element.ident()) {
    case EVR_AE:
    case EVR_CS:
      return element.putString("ANONYMIZED");
    // An age string is three digits and a unit letter, so this is zero years.
    case EVR_AS:
      return element.putString("000Y");
    case EVR_DA:
      return element.putString("19000101");
    case EVR_DT:
      return element.putString("19000101000000");
    case EVR_TM:
      return element.putString("000000");
    case EVR_DS:
    case EVR_IS:
    case EVR_US:
    case EVR_SS:
    case EVR_UL:
    case EVR_SL:
    case EVR_FL:
    case EVR_FD:
    case EVR_SV:
    case EVR_UV:
      // For the binary number types DCMTK parses this text into one binary zero.
      return element.putString("0");
    case EVR_UR:
      return element.putString("urn:anonymized");
    case EVR_AT:
      return element.putTagVal(DcmTagKey(0, 0));
    case EVR_OW:
    case EVR_ox: {
      // The count passed below is in 16-bit words, not bytes.
      const Uint16 zero = 0;
      return element.putUint16Array(&zero, 1);
    }
    case EVR_OF: {
      const Float32 zero = 0;
      return element.putFloat32Array(&zero, 1);
    }
    case EVR_OD: {
      const Float64 zero = 0;
      return element.putFloat64Array(&zero, 1);
    }
    case EVR_OL: {
      const Uint32 zero = 0;
      return element.putUint32Array(&zero, 1);
    }
    case EVR_OV:
      return element.putString("0");
    default: {
      // OB, UN and anything else stored as bytes.
      const std::array<Uint8, 2> zeros{};
      // Two bytes, because DICOM values have even length.
      return element.putUint8Array(zeros.data(), zeros.size());
    }
  }
}

}  // namespace deid
