#pragma once
// Made-up names and identifiers, derived from the engine's secret and the
// original value. Plain ASCII letters and digits only, so they are valid in
// every character set a data set may declare.
#include "deid/keyed_hash.h"

#include <string>
#include <string_view>

namespace deid {

// "Family^Given", both made of pronounceable syllables, e.g. "Kamerodu^Tisa".
std::string pseudonym_person_name(const Secret& secret, std::string_view original);

// "ID" + 12 upper-case hexadecimal digits: fits every text VR (SH's 16 included).
std::string pseudonym_identifier(const Secret& secret, std::string_view original);

// The original with trailing spaces and empty trailing name components
// dropped, so that "DOE^JOHN" and "DOE^JOHN^^" name one person.
std::string_view normalized_person_name(std::string_view original);

}  // namespace deid
