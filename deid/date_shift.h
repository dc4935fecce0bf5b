#pragma once
// Moving DA and DT values by a whole number of days; the time of day and
// the UTC offset of a DT stay as they are.
#include <optional>
#include <string>
#include <string_view>

namespace deid {

// "YYYYMMDD" moved by `days`; no value when the text is not a valid date.
std::optional<std::string> shift_date(std::string_view da, int days);

// "YYYY[MM[DD[HH[MM[SS[.F{1,6}]]]]]][&ZZXX]" with its date part moved by
// `days` (a date given only to the month or year is moved from its first day
// and written back with the same precision); no value when the text is not a
// valid date-time.
std::optional<std::string> shift_datetime(std::string_view dt, int days);

}  // namespace deid
