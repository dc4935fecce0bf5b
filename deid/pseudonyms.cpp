/*
 * Derives replacement names and identifiers from a keyed digest of the cleaned-up original, with
 * no stored mapping: equal cleaned input under the same secret gives equal output. The labels
 * "person-name" and "identifier" are passed to the digest with the value. Changing a label, an
 * alphabet or the byte order used changes the pseudonyms produced.
 */
#include "deid/pseudonyms.h"
#include "deid/text_values.h"

#include <array>
#include <cstdint>

namespace deid {
namespace {

constexpr std::string_view kConsonants = "BDFGHKLMNPRSTVZ";
constexpr std::string_view kVowels = "AEIOU";

// A capitalised word of `syllables` consonant-vowel pairs, two digest bytes each.
std::string word(const std::uint8_t*& bytes, int syllables) {
  std::string out;
  for (int i = 0; i < syllables; ++i) {
    // With 15 consonants and 5 vowels, 17 gives consonant 17 % 15 = 2 (F) and vowel 17 / 15 = 1
    // (E), so "Fe".
    const unsigned value = (unsigned{bytes[0]} << 8) | bytes[1];
    bytes += 2;
    const char consonant = kConsonants[value % kConsonants.size()];
    const char vowel = kVowels[(value / kConsonants.size()) % kVowels.size()];
    out.push_back(i == 0 ? consonant : static_cast<char>(consonant - 'A' + 'a'));
    out.push_back(static_cast<char>(vowel - 'A' + 'a'));
  }
  return out;
}

}  // namespace

std::string_view normalized_person_name(std::string_view original) {
  std::string_view name = trimmed(original);
  while (!name.empty() && (name.back() == '^' || name.back() == '=' || name.back() == ' '))
    name.remove_suffix(1);
  return name;
}

std::string pseudonym_person_name(const Secret& secret, std::string_view original) {
  std::array<std::uint8_t, 16> digest{};
  keyed_digest(secret, "person-name", normalized_person_name(original), digest);
  const std::uint8_t* bytes = digest.data();
  // The words use at most bytes 0 to 9, so byte 15 is free to choose the length.
  const int family_syllables = 2 + bytes[15] % 2;  // 2 or 3
  std::string family = word(bytes, family_syllables);
  // Continues where the family name stopped, because word() advances the pointer.
  std::string given = word(bytes, 2);
  return family + "^" + given;
}

std::string pseudonym_identifier(const Secret& secret, std::string_view original) {
  std::array<std::uint8_t, 6> digest{};
  keyed_digest(secret, "identifier", trimmed(original), digest);
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "ID";
  for (std::uint8_t byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

}  // namespace deid
