// The platform services the window needs: file dialogs, questions, message boxes,
// and handing a folder or a web address to the desktop. The window gets one
// injected, so tests can stand in for the user.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

class IEEBDialogs {
public:
    virtual ~IEEBDialogs() = default;

    // Modal open dialog; the chosen path, or nothing when cancelled. AFilters are Qt
    // filter strings ("XML-Dateien (*.xml)"), the first one preselected.
    virtual std::optional<QString> OpenFile(const QString& ATitle, const QStringList& AFilters) = 0;

    // Modal save dialog proposing ADefaultName; it never asks about replacing a file.
    virtual std::optional<QString> SaveFile(
        const QString& ATitle, const QStringList& AFilters, const QString& ADefaultName)
        = 0;

    // Modal question with Yes and No; true only for Yes.
    virtual bool AskYesNo(const QString& AText) = 0;

    // Modal box without headline or icon and one OK button.
    virtual void ShowMessage(const QString& AText) = 0;

    // Modal error box titled "Fehler" with one OK button.
    virtual void ShowError(const QString& AText) = 0;

    // Shows an existing folder in the file manager; failures are not reported.
    virtual void OpenFolder(const QString& APath) = 0;

    // Shows a web address in the default browser; failures are not reported.
    virtual void OpenUrl(const QString& AUrl) = 0;

    // Shows that the program is working (a wait cursor) from SetBusy(true) until the
    // matching SetBusy(false).
    virtual void SetBusy(bool ABusy) = 0;
};

// The real thing: QFileDialog, QMessageBox and QDesktopServices, each box modal to
// the active window; the application's override cursor while busy.
class TQtEEBDialogs final : public IEEBDialogs {
public:
    std::optional<QString> OpenFile(const QString& ATitle, const QStringList& AFilters) override;
    std::optional<QString> SaveFile(
        const QString& ATitle, const QStringList& AFilters, const QString& ADefaultName) override;
    bool AskYesNo(const QString& AText) override;
    void ShowMessage(const QString& AText) override;
    void ShowError(const QString& AText) override;
    void OpenFolder(const QString& APath) override;
    void OpenUrl(const QString& AUrl) override;
    void SetBusy(bool ABusy) override;
};

// The message boxes of TQtEEBDialogs, built but not shown: a question (Yes, No), a message
// (OK) and an error (OK, titled "Fehler"), each of plain text. The two without a title show
// the application's name in their title bar.
enum class TBoxKind { Question, Message, Error };
std::unique_ptr<QMessageBox> MakeBox(TBoxKind AKind, const QString& AText, QWidget* AParent);
