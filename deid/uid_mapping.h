#pragma once
// Replacement UIDs: "2.25." followed by the decimal form of a 128-bit keyed
// digest of the original UID.
#include "deid/keyed_hash.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace deid {

// Decimal digits of a 128-bit unsigned number given big-endian, no leading zeros.
std::string decimal_of_128(const std::array<std::uint8_t, 16>& big_endian);

// A UID that the DICOM standard registers (SOP classes, transfer syntaxes,
// coding schemes, well-known frames of reference ...), as DCMTK knows them.
bool is_standard_uid(std::string_view uid);

// The new UID of `uid`; the same original always gives the same new UID.
std::string derived_uid(const Secret& secret, std::string_view uid);

}  // namespace deid
