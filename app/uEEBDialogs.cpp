/*
 * Implements IEEBDialogs on Qt. Each call builds its dialog or box on the spot, shows it modally
 * over whatever window is active at that moment, and returns the user's answer. File dialogs turn
 * a cancel into an empty optional through Chosen, and all three boxes come from MakeBox. SetBusy
 * works on Qt's stack of override cursors, so its calls must come in true/false pairs.
 */
#include "uEEBDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

// This may be null when no window of the program is active; the dialog then opens without a
// parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

QString FilterText(const QStringList& AFilters) { return AFilters.join(QStringLiteral(";;")); }

// QFileDialog reports a cancel as an empty path, so an empty string never comes back as a chosen
// file.
std::optional<QString> Chosen(const QString& APath)
{
    if (APath.isEmpty())
        return std::nullopt;
    return APath;
}

} // namespace

std::unique_ptr<QMessageBox> MakeBox(TBoxKind AKind, const QString& AText, QWidget* AParent)
{
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    switch (AKind) {
    case TBoxKind::Question:
        Icon = QMessageBox::Question;
        Buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case TBoxKind::Message: break;
    case TBoxKind::Error:
        // The caption a German desktop gives its error boxes.
        Icon = QMessageBox::Critical;
        Title = QStringLiteral("Fehler");
        break;
    }
    // The returned pointer owns the box. Callers that exec it within one expression destroy it as
    // soon as it closes.
    auto Box = std::make_unique<QMessageBox>(Icon, Title, AText, Buttons, AParent);
    // A path or a service message must never be read as HTML.
    Box->setTextFormat(Qt::PlainText);
    return Box;
}

std::optional<QString> TQtEEBDialogs::OpenFile(const QString& ATitle, const QStringList& AFilters)
{
    return Chosen(
        QFileDialog::getOpenFileName(DialogParent(), ATitle, QString(), FilterText(AFilters)));
}

std::optional<QString> TQtEEBDialogs::SaveFile(
    const QString& ATitle, const QStringList& AFilters, const QString& ADefaultName)
{
    // The window asks its own question before replacing a file.
    return Chosen(QFileDialog::getSaveFileName(DialogParent(), ATitle, ADefaultName,
        FilterText(AFilters), nullptr, QFileDialog::DontConfirmOverwrite));
}

bool TQtEEBDialogs::AskYesNo(const QString& AText)
{
    return MakeBox(TBoxKind::Question, AText, DialogParent())->exec() == QMessageBox::Yes;
}

void TQtEEBDialogs::ShowMessage(const QString& AText)
{
    MakeBox(TBoxKind::Message, AText, DialogParent())->exec();
}

void TQtEEBDialogs::ShowError(const QString& AText)
{
    MakeBox(TBoxKind::Error, AText, DialogParent())->exec();
}

void TQtEEBDialogs::OpenFolder(const QString& APath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(APath));
}

void TQtEEBDialogs::OpenUrl(const QString& AUrl) { QDesktopServices::openUrl(QUrl(AUrl)); }

// Qt stacks override cursors: each true pushes one and each false pops one, so two trues need two
// falses before the normal cursor returns.
void TQtEEBDialogs::SetBusy(bool ABusy)
{
    if (ABusy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
