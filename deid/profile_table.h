#pragma once
// The attribute table of the Basic Application Level Confidentiality Profile,
// as written in our source (one row per attribute with a fixed tag).
#include <cstdint>
#include <span>

namespace deid {

// The profile's action codes. Compound codes name the actions allowed, the
// first one preferred when the object's definition does not require another.
enum class ProfileCode : std::uint8_t {
  X,    // remove
  Z,    // zero length (or dummy)
  D,    // dummy value of the VR
  U,    // new UID
  XZ,   // X/Z
  XZD,  // X/Z/D
  XD,   // X/D
  ZD,   // Z/D
  XZU,  // X/Z/U*: sequence of references, UIDs inside replaced
};

struct ProfileEntry {
  std::uint16_t group;
  std::uint16_t element;
  ProfileCode code;
  // Kept with its date moved under the Retain Longitudinal Temporal
  // Information with Modified Dates option.
  bool modified_dates_option;
};

std::span<const ProfileEntry> profile_table();

// The row of one tag, or nullptr when the table does not name it.
const ProfileEntry* find_profile_entry(std::uint16_t group, std::uint16_t element);

}  // namespace deid
