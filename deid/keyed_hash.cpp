/*
 * Hashes a domain and a text under the secret; the size of the output span sets the digest length.
 */
#include "deid/keyed_hash.h"

#include <blake3.h>

namespace deid {

void keyed_digest(const Secret& secret, std::string_view domain, std::string_view text,
                  std::span<std::uint8_t> out) {
  blake3_hasher hasher;
  blake3_hasher_init_keyed(&hasher, secret.data());
  blake3_hasher_update(&hasher, domain.data(), domain.size());
  // The separator makes (domain, text) pairs unambiguous.
  const std::uint8_t separator = 0;
  // Without it, “ab” with “c” would hash like “a” with “bc”.
  blake3_hasher_update(&hasher, &separator, 1);
  blake3_hasher_update(&hasher, text.data(), text.size());
  blake3_hasher_finalize(&hasher, out.data(), out.size());
}

}  // namespace deid
