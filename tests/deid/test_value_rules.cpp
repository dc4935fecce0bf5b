// The value-level rules of the engine: date shifting, UID form, pseudonyms.
#include "deid/date_shift.h"
#include "deid/pseudonyms.h"
#include "deid/uid_mapping.h"
#include "tests/deid/deid_test_support.h"

#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace {

using deidtest::secret_of;

// One row for either shift function. An expected nullopt means that the input is rejected, not
// handed back unshifted.
struct DateCase {
  const char* input;
  int days;
  std::optional<std::string> expected;
};

class ShiftDateTest : public testing::TestWithParam<DateCase> {};

// A negative count moves into the past: 5 January 2024 less ten days is 26 December 2023.
TEST_P(ShiftDateTest, MovesValidDatesAndRejectsOthers) {
  const DateCase& c = GetParam();
  EXPECT_EQ(deid::shift_date(c.input, c.days), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ShiftDateTest,
    testing::Values(DateCase{"20240105", -10, "20231226"},       // across a year
                    DateCase{"20240301", -1, "20240229"},        // leap day
                    DateCase{"20230301", -1, "20230228"},        // no leap day
                    DateCase{"20240105", 0, "20240105"},
                    DateCase{"20240105 ", -1, "20240104"},       // padding
                    DateCase{"00000101", -1, std::nullopt},      // before year 0
                    DateCase{"20240230", -1, std::nullopt},      // no such day
                    DateCase{"20241301", -1, std::nullopt},
                    DateCase{"2024.01.05", -1, std::nullopt},    // old dotted form
                    DateCase{"2024010", -1, std::nullopt},
                    DateCase{"", -1, std::nullopt},
                    DateCase{"ABCDEFGH", -1, std::nullopt}));

class ShiftDateTimeTest : public testing::TestWithParam<DateCase> {};

// The rows also fix the accepted forms: a fraction has one to six digits at most, so an empty one
// or one of seven is refused, and an offset needs all four digits. Second 60 is valid, hour 24 is
// not.
TEST_P(ShiftDateTimeTest, MovesTheDateAndKeepsTimeAndOffset) {
  const DateCase& c = GetParam();
  EXPECT_EQ(deid::shift_datetime(c.input, c.days), c.expected) << c.input;
}

// Short values fit a count from the first day of the period. 1 March 2024 less 31 days is 30
// January, hence 202401; 1 January 2024 less 400 days is 27 November 2022, hence 2022.
INSTANTIATE_TEST_SUITE_P(
    DateTimes, ShiftDateTimeTest,
    testing::Values(DateCase{"20240105101500", -10, "20231226101500"},
                    DateCase{"20240105101500.123456", -1, "20240104101500.123456"},
                    DateCase{"20240105101500+0100", -1, "20240104101500+0100"},
                    DateCase{"20240105-0500", -5, "20231231-0500"},
                    DateCase{"2024010523", -1, "2024010423"},
                    DateCase{"202403", -31, "202401"},      // month precision kept
                    DateCase{"2024", -400, "2022"},         // year precision kept
                    DateCase{"20240105235960", -1, "20240104235960"},  // leap second
                    DateCase{"20240105246000", -1, std::nullopt},
                    DateCase{"20240105101500.", -1, std::nullopt},
                    DateCase{"20240105101500.1234567", -1, std::nullopt},
                    DateCase{"20240105+01", -1, std::nullopt},
                    DateCase{"202413", -1, std::nullopt},
                    DateCase{"20241", -1, std::nullopt},
                    DateCase{"202401051", -1, std::nullopt},
                    DateCase{"", -1, std::nullopt}));

TEST(DecimalOf128, WritesDigitsWithoutLeadingZeros) {
  // The number is big endian: index 15 is the lowest byte. A one at index 7 has eight bytes, or 64
  // bits, below it and so stands for 2^64.
  std::array<std::uint8_t, 16> n{};
  EXPECT_EQ(deid::decimal_of_128(n), "0");
  n[15] = 10;
  EXPECT_EQ(deid::decimal_of_128(n), "10");
  n = {};
  n[7] = 1;  // 2^64
  EXPECT_EQ(deid::decimal_of_128(n), "18446744073709551616");
  // All bits set is 2^128 - 1, the largest input, with 39 digits.
  n.fill(0xFF);
  EXPECT_EQ(deid::decimal_of_128(n), "340282366920938463463374607431768211455");
}

// Digit by digit: long division by 10 over the bytes.
std::string decimal_by_long_division(std::array<std::uint8_t, 16> n) {
  std::string digits;
  // The body runs at least once, so zero gives "0" and not an empty text. The array is a by-value
  // copy that the loop divides down to zero.
  do {
    unsigned remainder = 0;
    // Goes from the highest byte down, carrying the remainder. For 256, bytes 01 00: 1 / 10 leaves
    // remainder 1, then 256 / 10 gives 25 and remainder 6, the last digit.
    for (auto& byte : n) {
      const unsigned value = (remainder << 8) | byte;
      // The remainder is at most 9, so value is at most 9 * 256 + 255 = 2559 and the quotient 255
      // still fits a byte.
      byte = static_cast<std::uint8_t>(value / 10);
      remainder = value % 10;
    }
    // Digits come out lowest first, so each goes to the front.
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  } while (std::any_of(n.begin(), n.end(), [](std::uint8_t b) { return b != 0; }));
  return digits;
}

// n + delta for a small delta, n given as a decimal text below 2^128.
std::array<std::uint8_t, 16> number_near(const std::string& decimal, int delta) {
  std::array<std::uint8_t, 16> n{};
  // Computes n = n * factor + value from the lowest byte up. A carry out of byte 0 is lost, which
  // is why the result must stay below 2^128.
  auto add = [&n](unsigned value, unsigned factor) {
    unsigned carry = value;
    for (int i = 15; i >= 0; --i) {
      const unsigned v = n[i] * factor + carry;
      n[i] = static_cast<std::uint8_t>(v & 0xFF);
      carry = v >> 8;
    }
  };
  // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2.
  for (char c : decimal) add(static_cast<unsigned>(c - '0'), 10);
  if (delta >= 0) {
    add(static_cast<unsigned>(delta), 1);
  } else {
    // Subtracts one per round. The borrow moves on only while the byte was 0 before its decrement:
    // 01 00 becomes 00 FF. The number must be at least as large as the amount taken off.
    for (int k = 0; k < -delta; ++k)
      for (int i = 15; i >= 0 && n[i]-- == 0; --i) {}
  }
  return n;
}

TEST(DecimalOf128, AgreesWithLongDivisionAroundEveryPowerOfTen) {
  // Around 10^9k the digit groups change; random values cover the rest.
  std::vector<std::array<std::uint8_t, 16>> numbers;
  std::string power = "1";
  // 10^38 is the last power of ten below 2^128, about 3.4 * 10^38; one more zero would overflow
  // number_near.
  for (int exponent = 0; exponent <= 38; ++exponent, power += '0')
    for (int delta : {-1, 0, 1}) numbers.push_back(number_near(power, delta));
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937 random(128);
  for (int i = 0; i < 2000; ++i) {
    std::array<std::uint8_t, 16> n{};
    // Cycles through 0 to 15 leading zero bytes, so short and long numbers are covered equally.
    const int leading_zero_bytes = i % 16;
    for (int b = leading_zero_bytes; b < 16; ++b) n[b] = static_cast<std::uint8_t>(random());
    numbers.push_back(n);
  }
  for (const auto& n : numbers) ASSERT_EQ(deid::decimal_of_128(n), decimal_by_long_division(n));
}

TEST(DerivedUid, IsAValidUidOfTheUuidArc) {
  const auto secret = secret_of(1);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uid = deid::derived_uid(secret, "1.2.3.4." + std::to_string(i));
    ASSERT_EQ(uid.rfind("2.25.", 0), 0u) << uid;
    // Skips the five characters of "2.25.".
    const std::string digits = uid.substr(5);
    // 64 characters is the DICOM limit for a UID. A 128-bit number has at most 39 digits, which
    // makes 44 with the prefix.
    EXPECT_LE(uid.size(), 64u);
    EXPECT_FALSE(digits.empty());
    // A UID component may not start with 0 unless it is 0 itself.
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << uid;
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
    seen.insert(uid);
  }
  // Each of the 200 inputs must have got a UID of its own.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(deid::derived_uid(secret, "1.2.3"), deid::derived_uid(secret, "1.2.3"));
  EXPECT_NE(deid::derived_uid(secret, "1.2.3"), deid::derived_uid(secret_of(2), "1.2.3"));
}

TEST(StandardUid, KnowsRegisteredUidsOnly) {
  EXPECT_TRUE(deid::is_standard_uid("1.2.840.10008.5.1.4.1.1.2"));  // CT Image Storage
  EXPECT_TRUE(deid::is_standard_uid("1.2.840.10008.1.2.1"));        // a transfer syntax
  EXPECT_TRUE(deid::is_standard_uid("1.2.840.10008.1.2.4.50"));     // JPEG baseline
  EXPECT_FALSE(deid::is_standard_uid("1.2.826.0.1.3680043.9.7777.1"));
  EXPECT_FALSE(deid::is_standard_uid(""));
}

TEST(StandardUid, AnswersAsDcmtkEveryTimeItIsAsked) {
  std::vector<std::string> uids = {UID_CTImageStorage, UID_LittleEndianExplicitTransferSyntax,
                                   UID_JPEGProcess1TransferSyntax, "1.2.840.10008.1.2.1.99",
                                   "1.2.826.0.1.3680043.9.7777.1", "", "1.2.840.10008"};
  // Enough distinct UIDs that any kept answers are dropped and asked again.
  for (int i = 0; i < 5000; ++i) uids.push_back("1.2.826.0.1.3680043.9.7777.2." + std::to_string(i));
  // The second round asks again after thousands of other UIDs came between, so an answer that
  // changes on repetition shows up. DCMTK's own lookup supplies the expected result.
  for (int round = 0; round < 2; ++round)
    for (const std::string& uid : uids)
      ASSERT_EQ(deid::is_standard_uid(uid), dcmFindNameOfUID(uid.c_str(), nullptr) != nullptr) << uid;
}

// An empty text passes too, so callers check lengths separately. Spaces and punctuation other than
// the caret fail.
bool plain_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '^';
  });
}

TEST(PseudonymPersonName, IsAReadableCaretNameStableForOnePerson) {
  const auto secret = secret_of(3);
  const std::string name = deid::pseudonym_person_name(secret, "Doe^John");
  EXPECT_TRUE(plain_ascii(name)) << name;
  const auto caret = name.find('^');
  ASSERT_NE(caret, std::string::npos);
  EXPECT_GE(caret, 4u);
  // The characters after the caret: a name of 13 with its caret at 8 leaves 13 - 8 - 1 = 4.
  EXPECT_GE(name.size() - caret - 1, 4u);
  EXPECT_EQ(name.find('^', caret + 1), std::string::npos);
  EXPECT_LE(name.size(), 64u);
  // Each part reads as a name: a capital, then small letters ("Kamerodu").
  for (const std::string& part : {name.substr(0, caret), name.substr(caret + 1)}) {
    // The cast matters because isupper is undefined for negative char values.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(part[0]))) << name;
    EXPECT_TRUE(std::all_of(part.begin() + 1, part.end(),
                            [](unsigned char c) { return std::islower(c); }))
        << name;
  }
  // Padding and empty trailing components name the same person.
  EXPECT_EQ(deid::pseudonym_person_name(secret, "Doe^John^^^"), name);
  EXPECT_EQ(deid::pseudonym_person_name(secret, "Doe^John "), name);
  EXPECT_NE(deid::pseudonym_person_name(secret, "Doe^Jane"), name);
  EXPECT_NE(deid::pseudonym_person_name(secret_of(4), "Doe^John"), name);
  EXPECT_EQ(name.find("Doe"), std::string::npos);
}

TEST(PseudonymPersonName, RarelyCollides) {
  const auto secret = secret_of(5);
  std::set<std::string> names;
  // The secret is fixed, so the number of collisions is the same on every run; at most two of the
  // 2000 names may be lost to them.
  for (int i = 0; i < 2000; ++i) names.insert(deid::pseudonym_person_name(secret, "P^" + std::to_string(i)));
  EXPECT_GE(names.size(), 1998u);
}

TEST(PseudonymIdentifier, FitsShortStringsAndIsStable) {
  const auto secret = secret_of(6);
  const std::string id = deid::pseudonym_identifier(secret, "PID-12345");
  // "ID" and twelve more characters, which stays within the 16 that DICOM allows for a short
  // string.
  EXPECT_EQ(id.size(), 14u);
  EXPECT_EQ(id.rfind("ID", 0), 0u);
  EXPECT_TRUE(plain_ascii(id));
  EXPECT_EQ(deid::pseudonym_identifier(secret, "PID-12345 "), id);
  EXPECT_NE(deid::pseudonym_identifier(secret, "PID-12346"), id);
  EXPECT_NE(deid::pseudonym_identifier(secret_of(7), "PID-12345"), id);
}

}  // namespace
