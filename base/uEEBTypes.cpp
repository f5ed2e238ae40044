/*
 * The defaults carry today's local date, floored to whole days, as the receipt date.
 */
#include "uEEBTypes.h"

#include "uEEBClock.h"

TEEBCreateOptions TEEBCreateOptions::Default()
{
    TEEBCreateOptions Options;
    Options.ReceiptDate = std::chrono::floor<std::chrono::days>(LocalNow());
    return Options;
}
