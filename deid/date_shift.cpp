/*
 * Moves DICOM dates by whole days, checking the text strictly and returning no value for anything
 * malformed. Both public functions trim and split their input, then share moved for the calendar
 * arithmetic. Time and offset are checked but copied back unchanged.
 */
#include "deid/date_shift.h"
#include "deid/text_values.h"

#include <chrono>
#include <cstdio>

namespace deid {
namespace {

// Gives true for empty text, so callers check the length as well.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits already checked by all_digits; callers pass at most four, so the int cannot
// overflow.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The date moved by `days`, written with `precision` digits (4, 6 or 8).
std::optional<std::string> moved(int y, unsigned m, unsigned d, int days, std::size_t precision) {
  using namespace std::chrono;
  const year_month_day date{year{y}, month{m}, day{d}};
  // Rejects dates that do not exist, such as 20230229 or a month 13.
  if (!date.ok()) return std::nullopt;
  // Counting in days carries over months and leap years: 20240228 moved by 2 gives 20240301.
  const year_month_day result{sys_days{date} + std::chrono::days{days}};
  const int ry = static_cast<int>(result.year());
  // A year outside this range would not fit the four-digit field.
  if (ry < 0 || ry > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", ry, static_cast<unsigned>(result.month()),
                static_cast<unsigned>(result.day()));
  // Cuts the full date to the input's precision: 202401 moved by -1 becomes 20231231 and is
  // returned as 202312.
  return std::string(text, precision);
}

bool valid_time_part(std::string_view time) {
  // HH[MM[SS[.F{1,6}]]]
  std::string_view whole = time.substr(0, time.find('.'));
  if (!all_digits(whole) || (whole.size() != 2 && whole.size() != 4 && whole.size() != 6))
    return false;
  if (number(whole.substr(0, 2)) > 23) return false;
  if (whole.size() >= 4 && number(whole.substr(2, 2)) > 59) return false;
  if (whole.size() == 6 && number(whole.substr(4, 2)) > 60) return false;  // leap second
  // True when there is a dot; a fraction needs full seconds before it and at least one digit after
  // it.
  if (whole.size() < time.size()) {
    if (whole.size() != 6) return false;
    const std::string_view fraction = time.substr(whole.size() + 1);
    if (fraction.empty() || fraction.size() > 6 || !all_digits(fraction)) return false;
  }
  return true;
}

bool valid_offset(std::string_view offset) {
  // &ZZXX, & being + or -
  if (offset.size() != 5 || (offset[0] != '+' && offset[0] != '-')) return false;
  const std::string_view digits = offset.substr(1);
  // The digit check must come first, because number does not check its input.
  return all_digits(digits) && number(digits.substr(0, 2)) <= 14 && number(digits.substr(2)) <= 59;
}

}  // namespace

std::optional<std::string> shift_date(std::string_view da, int days) {
  da = trimmed(da);
  if (da.size() != 8 || !all_digits(da)) return std::nullopt;
  return moved(number(da.substr(0, 4)), static_cast<unsigned>(number(da.substr(4, 2))),
               static_cast<unsigned>(number(da.substr(6, 2))), days, 8);
}

std::optional<std::string> shift_datetime(std::string_view dt, int days) {
  dt = trimmed(dt);
  std::string_view offset;
  // The first sign starts the offset: "20240311091502.5+0100" moved by 1 gives
  // "20240312091502.5+0100".
  if (const auto sign = dt.find_first_of("+-"); sign != std::string_view::npos) {
    offset = dt.substr(sign);
    dt = dt.substr(0, sign);
    if (!valid_offset(offset)) return std::nullopt;
  }
  const std::size_t date_digits = std::min<std::size_t>(dt.size(), 8);
  const std::string_view date = dt.substr(0, date_digits);
  const std::string_view time = dt.substr(date_digits);
  // Lengths such as 5 or 7 would leave half a month or day and are refused.
  if (!all_digits(date) || (date.size() != 4 && date.size() != 6 && date.size() != 8))
    return std::nullopt;
  if (!time.empty() && (date.size() != 8 || !valid_time_part(time))) return std::nullopt;
  const unsigned month = date.size() >= 6 ? static_cast<unsigned>(number(date.substr(4, 2))) : 1;
  const unsigned day = date.size() == 8 ? static_cast<unsigned>(number(date.substr(6, 2))) : 1;
  if (date.size() >= 6 && (month < 1 || month > 12)) return std::nullopt;
  auto moved_date = moved(number(date.substr(0, 4)), month, day, days, date.size());
  if (!moved_date) return std::nullopt;
  return *moved_date + std::string(time) + std::string(offset);
}

}  // namespace deid
