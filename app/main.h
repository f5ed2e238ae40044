// The main window: choose the incoming message, decide, write the answer.
#pragma once

#include "uEEBDialogs.h"
#include "uEEBService.h"
#include "uEEBVersion.h"

#include <QMainWindow>
#include <QString>

class QCheckBox;
class QComboBox;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QAction;
class TFittedLabel;
class TTypedDateEdit;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window with its start values; ADialogs must outlive it.
    explicit TMainForm(IEEBDialogs& ADialogs, QWidget* AParent = nullptr);

    TFittedLabel* Label1 = nullptr;
    TFittedLabel* Label2 = nullptr;
    TFittedLabel* Label3 = nullptr;
    TFittedLabel* InputPathLabel = nullptr;
    QPushButton* SelectInputFileButton = nullptr;
    TFittedLabel* Label5 = nullptr;
    TFittedLabel* Label6 = nullptr;
    QRadioButton* ConfirmRadioButton = nullptr;
    QRadioButton* RejectRadioButton = nullptr;
    QComboBox* ReasonComboBox = nullptr;
    QPlainTextEdit* ReasonMemo = nullptr;
    TFittedLabel* Label7 = nullptr;
    TFittedLabel* Label8 = nullptr;
    TFittedLabel* Label9 = nullptr;
    TFittedLabel* OutputPathLabel = nullptr;
    QPushButton* SelectOutputFileButton = nullptr;
    TTypedDateEdit* DateEdit1 = nullptr;
    TFittedLabel* Label4 = nullptr;
    TFittedLabel* Label10 = nullptr;
    QCheckBox* DeviatingRecipientCheckBox = nullptr;
    QCheckBox* CreatePdfCheckBox = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* MenuItem1 = nullptr;
    QAction* MenuItem4 = nullptr;
    QMenu* MenuItem3 = nullptr;
    QAction* MenuItem5 = nullptr;
    QAction* MenuItem6 = nullptr;

    // Event handlers. Each runs under the error guard when a control fires it.
    void FormCreate();
    void ConfirmRadioButtonChange();
    void RejectRadioButtonChange();
    void SelectOutputFileButtonClick();
    void SelectInputFileButtonClick();
    void MenuItem6Click();
    void MenuItem5Click();
    void MenuItem4Click();

private:
    friend class TMainFormTest;

    void CreateControls();
    void CreateMenus();
    void ConnectHandlers();
    void SetTabOrder();
    template <typename TSender, typename TSignal>
    void Bind(TSender* ASender, TSignal ASignal, void (TMainForm::*AHandler)());

    void UpdateDecisionControls();
    void OpenWebsite(const QString& AUrl);
    // The decision of the controls; throws Exception for a date field that shows no date it
    // takes and for a rejection without a reason.
    TEEBCreateOptions BuildOptionsFromUi() const;
    void OpenFolderInFileManager(const QString& APath);

    IEEBDialogs& FDialogs;
    QString FInputFile;
    QString FOutputXmlFile;
};

// The one main window of the running program.
extern TMainForm* MainForm;

// The maker's web page, opened by "Webseite".
inline constexpr const char* MakerWebsiteUrl = ZemroWebsite;

// AFileName with the extension of its last path component ("." to the end) replaced
// by ".pdf"; without a "." in that component, ".pdf" is appended.
QString ChangeExtensionToPdf(const QString& AFileName);
