// The clock, read one way for the whole program, and dates split into their fields.
#pragma once

#include "uEEBTypes.h"

#include <chrono>
#include <string>

// The current local date and time, to the millisecond.
TDateTime LocalNow();

// The current UTC time, to the millisecond.
std::chrono::sys_time<std::chrono::milliseconds> UtcNow();

// A date and time by its fields; the year may lie outside 1 to 9999.
struct TDateParts {
    int Year;
    unsigned Month, Day;
    int Hour, Minute, Second, Millisecond;
};

TDateParts SplitDateTime(TDateTime AValue);

// The calendar date as "dd.mm.yyyy"; the points are fixed whatever the locale.
std::string GermanDate(TDateTime AValue);
