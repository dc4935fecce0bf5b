/*
 * Builds new UIDs from a keyed digest written in decimal, and looks UIDs up in DCMTK's table.
 */
#include "deid/uid_mapping.h"

#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>

namespace deid {

std::string decimal_of_128(const std::array<std::uint8_t, 16>& big_endian) {
  // Long division by 10 on the byte array, collecting remainders.
  std::array<std::uint8_t, 16> n = big_endian;
  std::string digits;
  auto is_zero = [&n] { return std::all_of(n.begin(), n.end(), [](std::uint8_t b) { return b == 0; }); };
  // Runs at least once, so zero yields "0". For 256 the passes give 6, 5, 2, reversed afterwards.
  do {
    unsigned remainder = 0;
    for (auto& byte : n) {
      const unsigned value = (remainder << 8) | byte;
      // The remainder is at most 9, so the quotient is at most 2559 / 10 = 255 and fits a byte.
      byte = static_cast<std::uint8_t>(value / 10);
      remainder = value % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  } while (!is_zero());
  std::reverse(digits.begin(), digits.end());
  return digits;
}

bool is_standard_uid(std::string_view uid) {
  // The copy supplies the terminating NUL.
  const std::string text(uid);
  return dcmFindNameOfUID(text.c_str(), nullptr) != nullptr;
}

std::string derived_uid(const Secret& secret, std::string_view uid) {
  std::array<std::uint8_t, 16> digest{};
  keyed_digest(secret, "uid", uid, digest);
  return "2.25." + decimal_of_128(digest);
}

}  // namespace deid
