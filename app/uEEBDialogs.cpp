#include "uEEBDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

QString FilterText(const QStringList& AFilters) { return AFilters.join(QStringLiteral(";;")); }

std::optional<QString> Chosen(const QString& APath)
{
    if (APath.isEmpty())
        return std::nullopt;
    return APath;
}

// Plain text: a path or a service message must never be read as HTML.
void ShowBox(QMessageBox::Icon AIcon, const QString& ATitle, const QString& AText)
{
    QMessageBox Box(AIcon, ATitle, AText, QMessageBox::Ok, DialogParent());
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

} // namespace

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
    QMessageBox Box(QMessageBox::Question, QString(), AText, QMessageBox::Yes | QMessageBox::No,
        DialogParent());
    Box.setTextFormat(Qt::PlainText);
    return Box.exec() == QMessageBox::Yes;
}

void TQtEEBDialogs::ShowMessage(const QString& AText)
{
    ShowBox(QMessageBox::NoIcon, QString(), AText);
}

void TQtEEBDialogs::ShowError(const QString& AText)
{
    ShowBox(QMessageBox::Critical, QStringLiteral("Error"), AText);
}

void TQtEEBDialogs::OpenFolder(const QString& APath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(APath));
}

void TQtEEBDialogs::OpenUrl(const QString& AUrl) { QDesktopServices::openUrl(QUrl(AUrl)); }

void TQtEEBDialogs::SetBusy(bool ABusy)
{
    if (ABusy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
