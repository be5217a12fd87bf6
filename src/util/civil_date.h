#pragma once
// Calendar dates from day counts, by the proleptic Gregorian calendar.

#include <cstdint>

namespace korvane {

struct CivilDate {
  std::uint64_t year;
  unsigned month, day;
};

// The date of a day count since 1970-01-01.
CivilDate civil_from_days(std::uint64_t days);

}  // namespace korvane
