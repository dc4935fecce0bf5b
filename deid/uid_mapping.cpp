#include "deid/uid_mapping.h"

#include <dcmtk/dcmdata/dcuid.h>

#include <mutex>
#include <unordered_map>

namespace deid {

std::string decimal_of_128(const std::array<std::uint8_t, 16>& big_endian) {
  // Four 32-bit limbs, most significant first. Each pass divides the number
  // by 10^9 and yields its nine lowest digits.
  constexpr std::uint64_t kBase = 1'000'000'000u;
  std::array<std::uint32_t, 4> limbs{};
  for (std::size_t i = 0; i < big_endian.size(); ++i)
    limbs[i / 4] = limbs[i / 4] << 8 | big_endian[i];
  char digits[45];  // 5 passes of 9 digits cover 2^128 - 1 (39 digits)
  std::size_t begin = sizeof digits;
  bool rest_is_zero = false;
  while (!rest_is_zero) {
    std::uint64_t remainder = 0;
    rest_is_zero = true;
    for (auto& limb : limbs) {
      const std::uint64_t value = remainder << 32 | limb;
      limb = static_cast<std::uint32_t>(value / kBase);
      remainder = value % kBase;
      rest_is_zero = rest_is_zero && limb == 0;
    }
    for (int k = 0; k < 9; ++k, remainder /= 10)
      digits[--begin] = static_cast<char>('0' + remainder % 10);
  }
  while (begin + 1 < sizeof digits && digits[begin] == '0') ++begin;
  return std::string(digits + begin, sizeof digits - begin);
}

bool is_standard_uid(std::string_view uid) {
  // DCMTK searches its table of UIDs one by one; the same study, series and
  // frame-of-reference UIDs come back with every file of a series. The
  // answers are kept, a bounded number of them.
  constexpr std::size_t kMaxKept = 4096;
  static std::mutex mutex;
  static std::unordered_map<std::string, bool> kept;
  std::string text(uid);
  std::lock_guard<std::mutex> lock(mutex);
  if (const auto it = kept.find(text); it != kept.end()) return it->second;
  const bool standard = dcmFindNameOfUID(text.c_str(), nullptr) != nullptr;
  if (kept.size() >= kMaxKept) kept.clear();
  kept.emplace(std::move(text), standard);
  return standard;
}

std::string derived_uid(const Secret& secret, std::string_view uid) {
  std::array<std::uint8_t, 16> digest{};
  keyed_digest(secret, "uid", uid, digest);
  return "2.25." + decimal_of_128(digest);
}

}  // namespace deid
