#pragma once
// Keyed BLAKE3 digests of texts: the one source of every pseudonym and new
// UID, so that one engine always maps one original to one replacement.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace deid {

using Secret = std::array<std::uint8_t, 32>;

// Fills `out` with the keyed digest of `domain` and `text`. The domain keeps
// the replacements of different kinds (UIDs, names, identifiers) apart.
void keyed_digest(const Secret& secret, std::string_view domain, std::string_view text,
                  std::span<std::uint8_t> out);

}  // namespace deid
