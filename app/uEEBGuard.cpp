#include "uEEBGuard.h"

#include <QStringList>

namespace {

// Outermost first; std::throw_with_nested chains are followed to the end.
void CollectMessages(const std::exception& AError, QStringList& AMessages)
{
    AMessages.append(QString::fromStdString(AError.what()));
    try {
        std::rethrow_if_nested(AError);
    } catch (const std::exception& Inner) {
        CollectMessages(Inner, AMessages);
    } catch (...) {
        AMessages.append(QString());
    }
}

QStringList MessagesOf(const std::exception_ptr& AError)
{
    QStringList Messages;
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& Error) {
        CollectMessages(Error, Messages);
    } catch (...) {
        Messages.append(QString());
    }
    return Messages;
}

} // namespace

QString ErrorDisplayText(const std::exception_ptr& AError)
{
    const QStringList Messages = MessagesOf(AError);
    QString Text = Messages.last();
    if (Text.isEmpty())
        Text = Messages.join(QLatin1Char('\n'));
    if (!Text.isEmpty() && Text.back() > QLatin1Char('.'))
        Text += QLatin1Char('.');
    return Text;
}
