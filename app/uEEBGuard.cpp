/*
 * Turns any caught exception into one German sentence for the error box. MessagesOf rethrows the
 * exception, CollectMessages walks its nested chain outermost first, and ErrorDisplayText picks
 * the innermost message.
 */
#include "uEEBGuard.h"

#include "uEEBService.h"

#include <QStringList>

#include <new>

namespace {

// The runtime's own texts are English and say nothing to the user; only our errors carry
// German messages.
QString MessageOf(const std::exception& AError)
{
    if (dynamic_cast<const Exception*>(&AError) != nullptr)
        return QString::fromStdString(AError.what());
    if (dynamic_cast<const std::bad_alloc*>(&AError) != nullptr)
        return QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu verarbeiten.");
    return UnexpectedErrorText();
}

// Outermost first; std::throw_with_nested chains are followed to the end.
void CollectMessages(const std::exception& AError, QStringList& AMessages)
{
    AMessages.append(MessageOf(AError));
    try {
        std::rethrow_if_nested(AError);
    } catch (const std::exception& Inner) {
        CollectMessages(Inner, AMessages);
    } catch (...) {
        AMessages.append(UnexpectedErrorText());
    }
}

// The list is never empty: even a thrown value that is not a std::exception adds one message, so
// last() in ErrorDisplayText is always valid.
QStringList MessagesOf(const std::exception_ptr& AError)
{
    QStringList Messages;
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& Error) {
        CollectMessages(Error, Messages);
    } catch (...) {
        Messages.append(UnexpectedErrorText());
    }
    return Messages;
}

} // namespace

QString UnexpectedErrorText()
{
    return QStringLiteral("Ein unerwarteter Programmfehler ist aufgetreten. Der Vorgang wurde "
                          "abgebrochen.");
}

QString ErrorDisplayText(const std::exception_ptr& AError)
{
    const QStringList Messages = MessagesOf(AError);
    QString Text = Messages.last();
    if (Text.isEmpty())
        Text = Messages.join(QLatin1Char('\n'));
    // Characters below '.' count as closing marks. "… (Zugriff verweigert)" ends in ')' and stays
    // as it is, while "Datei fehlt" ends in 't' and becomes "Datei fehlt.".
    if (!Text.isEmpty() && Text.back() > QLatin1Char('.'))
        Text += QLatin1Char('.');
    return Text;
}
