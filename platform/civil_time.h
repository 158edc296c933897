// Dates of the proleptic Gregorian calendar as day counts, and UTC times as
// ISO 8601 text, by arithmetic alone: no time zone, no C library time
// functions, the same on every system and for times before 1970. Free of any
// toolkit.
#pragma once

#include <cstdint>
#include <string>

struct FechaCivil {
    int ano = 1970, mes = 1, dia = 1;  // mes 1-12, dia 1-31
};

// Days since 1970-01-01 of a date (negative before it), and the date of a
// day count: Howard Hinnant's days_from_civil and civil_from_days, which
// count in 400-year eras of 146097 days.
std::int64_t DiasDesde1970(FechaCivil f);
FechaCivil FechaDeDias(std::int64_t dias);

// ms since 1970-01-01 UTC as ISO 8601 in UTC, the year in at least four
// digits: "2026-12-18T04:12:31.250Z" with milliseconds, "2026-12-18T04:12:31Z"
// without (the ms below a second dropped, rounding towards the past).
std::string TextoUtc(std::int64_t ms, bool conMilisegundos);
