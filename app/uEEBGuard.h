// How an error raised in a handler of the window reaches the user.
#pragma once

#include "uEEBDialogs.h"

#include <QString>

#include <exception>

// The German text shown for an error that is not one of the program's own (Exception).
QString UnexpectedErrorText();

// The text shown for AError: the innermost message of a nested chain (when that is
// empty, every message of the chain, outermost first, joined by line feeds), with a "."
// appended when the code of its last character is above that of ".". Only an Exception
// brings its own message: std::bad_alloc says that memory ran out, and any other error
// gives UnexpectedErrorText, never the runtime's English text.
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
