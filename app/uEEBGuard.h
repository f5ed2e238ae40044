// How an error raised in a handler of the window reaches the user.
#pragma once

#include "uEEBDialogs.h"

#include <QString>

#include <exception>

// The text shown for AError: the innermost message of a nested chain (when that is
// empty, every message of the chain, outermost first, joined by line feeds), with a "."
// appended when the code of its last character is above that of ".". An error that is
// no std::exception has no message.
QString ErrorDisplayText(const std::exception_ptr& AError);

// Runs AAction; whatever it throws is shown in the error box instead of leaving, and
// nothing it did before is undone.
template <typename TAction> void RunGuarded(IEEBDialogs& ADialogs, TAction&& AAction)
{
    try {
        AAction();
    } catch (...) {
        ADialogs.ShowError(ErrorDisplayText(std::current_exception()));
    }
}
