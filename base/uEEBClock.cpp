/*
 * Reads the system clock once per call and gets the local time and the date fields from it by
 * arithmetic on std::chrono values.
 */
#include "uEEBClock.h"

#include <array>
#include <cstdio>
#include <ctime>

TDateTime LocalNow()
{
    const auto Now = UtcNow();
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
    std::tm Local {};
    localtime_r(&Seconds, &Local);
    // tm_gmtoff is the local offset east of UTC, summer time included; with 3600 s, 10:00 UTC
    // becomes 11:00 local.
    return TDateTime((Now + std::chrono::seconds(Local.tm_gmtoff)).time_since_epoch());
}

std::chrono::sys_time<std::chrono::milliseconds> UtcNow()
{
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

TDateParts SplitDateTime(TDateTime AValue)
{
    using namespace std::chrono;
    // Uses floor rather than truncation, so a time before 1970 still falls on its own calendar day
    // and the remainder stays non-negative.
    const auto Day = floor<days>(AValue);
    const year_month_day Date { Day };
    const hh_mm_ss Time { AValue - Day };
    return { static_cast<int>(Date.year()), static_cast<unsigned>(Date.month()),
        static_cast<unsigned>(Date.day()), static_cast<int>(Time.hours().count()),
        static_cast<int>(Time.minutes().count()), static_cast<int>(Time.seconds().count()),
        static_cast<int>(Time.subseconds().count()) };
}

std::string GermanDate(TDateTime AValue)
{
    const TDateParts Parts = SplitDateTime(AValue);
    // Any int year fits the buffer. 5 March 2025 gives "05.03.2025", and the year 5 is padded to
    // "0005".
    std::array<char, 48> Buffer {};
    std::snprintf(
        Buffer.data(), Buffer.size(), "%02u.%02u.%04d", Parts.Day, Parts.Month, Parts.Year);
    return Buffer.data();
}
