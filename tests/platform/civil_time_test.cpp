/*
 * Checks the conversion between civil dates and day counts from 1970-01-01 in both directions, and
 * the UTC text made from millisecond timestamps. Hand-picked dates cover the leap-year edges, and
 * a long sweep compares each day with the calendar of std::chrono. The text cases add instants
 * before 1970.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/civil_time.h"

TEST(CivilTime, DatesAndDayCountsMatch) {
    // Years are counted with a year 0, which is a leap year. From -1-12-31 to 0-03-01 there are 1
    // + 31 + 29 = 61 days, the difference between the last two rows.
    const struct Case {
        FechaCivil fecha;
        std::int64_t dias;
    } cases[] = {
        {{1970, 1, 1}, 0},
        {{1969, 12, 31}, -1},
        {{1900, 1, 1}, -25567},
        {{1900, 3, 1}, -25508},  // 1900 is not a leap year: no February 29th
        {{2000, 2, 29}, 11016},  // 2000 is (divisible by 400)
        {{2000, 3, 1}, 11017},
        {{2024, 2, 29}, 19782},
        {{2100, 2, 28}, 47540},
        {{2100, 3, 1}, 47541},   // 2100 is not
        {{0, 3, 1}, -719468},    // the first day of the eras
        {{-1, 12, 31}, -719529},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dias);
        EXPECT_EQ(DiasDesde1970(c.fecha), c.dias);
        const FechaCivil f = FechaDeDias(c.dias);
        EXPECT_EQ(f.ano, c.fecha.ano);
        EXPECT_EQ(f.mes, c.fecha.mes);
        EXPECT_EQ(f.dia, c.fecha.dia);
    }
}

TEST(CivilTime, EveryDayOfTwelveCenturiesAgreesWithTheStandardCalendar) {
    using namespace std::chrono;
    // The span includes three full 400-year cycles of the Gregorian calendar, which std::chrono
    // also extends backwards before its adoption.
    for (std::int64_t d = DiasDesde1970({1400, 1, 1}); d <= DiasDesde1970({2600, 12, 31}); ++d) {
        const year_month_day esperada{sys_days{days{d}}};
        const FechaCivil f = FechaDeDias(d);
        ASSERT_EQ(f.ano, static_cast<int>(esperada.year())) << d;
        ASSERT_EQ(f.mes, static_cast<int>(static_cast<unsigned>(esperada.month()))) << d;
        ASSERT_EQ(f.dia, static_cast<int>(static_cast<unsigned>(esperada.day()))) << d;
        ASSERT_EQ(DiasDesde1970(f), d);
    }
}

TEST(CivilTime, UtcTextWithAndWithoutMilliseconds) {
    const struct Case {
        std::int64_t ms;
        const char* conMs;
        const char* sinMs;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
        {1797567151250, "2026-12-18T04:12:31.250Z", "2026-12-18T04:12:31Z"},
        {951868799999, "2000-02-29T23:59:59.999Z", "2000-02-29T23:59:59Z"},
        {4107542399999, "2100-02-28T23:59:59.999Z", "2100-02-28T23:59:59Z"},
        {4107542400000, "2100-03-01T00:00:00.000Z", "2100-03-01T00:00:00Z"},
        // Before 1970 the ms count towards the past: -1 is the last ms of 1969.
        {-1, "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
        {-62135596800000, "0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        // Milliseconds are cut off, never rounded up into the next second. For -1 the day has to
        // be rounded down to -1, leaving 86399999 ms within it.
        EXPECT_EQ(TextoUtc(c.ms, true), c.conMs);
        EXPECT_EQ(TextoUtc(c.ms, false), c.sinMs);
    }
}
