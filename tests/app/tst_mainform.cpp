// The main window driven through a fake dialog layer: no real dialog is ever shown.
#include "main.h"
#include "uEEBControls.h"
#include "uEEBGuard.h"
#include "uEEBStartup.h"
#include "uEEBVersion.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A home of the tests' own, made before the application and removed after it: Qt's file
// dialog keeps its history in the config home, so the user's home and the source tree stay as
// they were. ZEMRO_TEST_CONFIG names a folder whose contents the config home starts with, such
// as a desktop theme's settings.
class TPrivateHome {
public:
    // Creates the uniquely named temporary folder from the template. It is built as the first
    // member, before any variable below is pointed at it.
    TPrivateHome()
        : FDir(QDir::tempPath() + QStringLiteral("/zemro-app-tests-XXXXXX"))
    {
        // Without a private home the tests would write dialog history into the real one, so a
        // failed creation stops the run at once instead of going on.
        if (!FDir.isValid())
            qFatal("no temporary home: %s", qPrintable(FDir.errorString()));
        const QByteArray Home = QFile::encodeName(FDir.path());
        // Every home and XDG base variable is pointed inside the temporary folder before main
        // builds the QApplication, so later lookups of the standard locations find only this tree.
        qputenv("HOME", Home);
        qputenv("XDG_CONFIG_HOME", Home + "/.config");
        qputenv("XDG_CACHE_HOME", Home + "/.cache");
        qputenv("XDG_DATA_HOME", Home + "/.local/share");
        qputenv("XDG_STATE_HOME", Home + "/.local/state");

        namespace fs = std::filesystem;
        // The config path is built from the encoded bytes of the folder, the same form the
        // XDG_CONFIG_HOME variable was given, so both name one folder.
        const fs::path Config = (Home + "/.config").toStdString();
        // The error_code overloads throw nothing. One Error carries the outcome of both steps, and
        // the check below catches a failure of either.
        std::error_code Error;
        fs::create_directories(Config, Error);
        const QByteArray From = qgetenv("ZEMRO_TEST_CONFIG");
        // The copy runs only when the folder exists and ZEMRO_TEST_CONFIG is set. It copies
        // recursively, so nested theme settings arrive whole. An empty variable leaves the config
        // home empty.
        if (!Error && !From.isEmpty())
            fs::copy(From.toStdString(), Config, fs::copy_options::recursive, Error);
        // Either a failed creation or a failed copy aborts, because a half-filled config home
        // would let a theme test pass or fail for the wrong reason.
        if (Error)
            qFatal("cannot fill the temporary config home: %s", Error.message().c_str());
    }

private:
    // QTemporaryDir removes the folder with its contents when it is destroyed. In main that
    // happens only after the application object is gone.
    QTemporaryDir FDir;
};

// Stands in for the user: scripted answers, every call recorded.
class TFakeDialogs final : public IEEBDialogs {
public:
    // Returned by OpenFile for every call until it is changed. An empty optional plays a cancelled
    // open dialog.
    std::optional<QString> OpenAnswer;
    // Returned by SaveFile in the same way. ChooseFiles resets it on each input choice, so a save
    // dialog cancels unless a test sets it.
    std::optional<QString> SaveAnswer;
    // Decides every AskYesNo. The default answers No to every question. outputButton replaces it
    // with a callback that matches question texts.
    std::function<bool(const QString&)> Answer = [](const QString&) { return false; };

    // One entry per file dialog call, with what the window passed. DefaultName stays empty for the
    // open dialog, which has no default name.
    struct TFileDialogCall {
        QString Title;
        QStringList Filters;
        QString DefaultName;
    };
    // Calls in the order they came. Tests compare the count as well as the first entry, so an
    // extra dialog fails.
    QList<TFileDialogCall> OpenCalls;
    QList<TFileDialogCall> SaveCalls;
    // Texts as the window passed them, compared whole against the expected German texts.
    QStringList Questions;
    QStringList Messages;
    QStringList Errors;
    // Folders and Urls are not written to Log, so the Log order covers only busy changes,
    // questions, messages and errors.
    QStringList Folders;
    QStringList Urls;
    // Busy changes, questions, messages and errors in the order they came.
    QStringList Log;

    // Records the call before returning the scripted answer, so even a cancelled dialog is
    // counted.
    std::optional<QString> OpenFile(const QString& ATitle, const QStringList& AFilters) override
    {
        OpenCalls.append({ ATitle, AFilters, QString() });
        return OpenAnswer;
    }
    // Like OpenFile, but keeps the default name, which outputButton checks is the usual answer
    // file name on every press.
    std::optional<QString> SaveFile(
        const QString& ATitle, const QStringList& AFilters, const QString& ADefaultName) override
    {
        SaveCalls.append({ ATitle, AFilters, ADefaultName });
        return SaveAnswer;
    }
    // The question is recorded in both lists before Answer runs. A callback that changes the disk,
    // such as removing the target folder, therefore acts after the question is logged.
    bool AskYesNo(const QString& AText) override
    {
        Questions.append(AText);
        Log.append(QStringLiteral("question"));
        return Answer(AText);
    }
    // A message box that only informs: recorded, nothing shown, nothing returned.
    void ShowMessage(const QString& AText) override
    {
        Messages.append(AText);
        Log.append(QStringLiteral("message"));
    }
    // Recorded with the text the window made, for example with the full stop ErrorDisplayText
    // adds.
    void ShowError(const QString& AText) override
    {
        Errors.append(AText);
        Log.append(QStringLiteral("error"));
    }
    // Records the path only; no folder is opened on the desktop.
    void OpenFolder(const QString& APath) override { Folders.append(APath); }
    void OpenUrl(const QString& AUrl) override { Urls.append(AUrl); }
    // Logs "busy" or "idle". The test rows expect them in pairs around the work, so a missing idle
    // after a failure shows up in Log.
    void SetBusy(bool ABusy) override
    {
        Log.append(ABusy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }

    // Forgets the calls so far; the scripted answers stay.
    void Forget()
    {
        // Clears every record so a second press of a button is checked alone. OpenAnswer,
        // SaveAnswer and Answer stay as scripted.
        OpenCalls.clear();
        SaveCalls.clear();
        Questions.clear();
        Messages.clear();
        Errors.clear();
        Folders.clear();
        Urls.clear();
        Log.clear();
    }
};

// Exact text of the question for an answer file that already exists. It is compared with Questions
// and matched by the Answer callback.
const QString OverwriteQuestion
    = QStringLiteral("Die Datei existiert bereits.\n\nSoll sie überschrieben werden?");
// Exact text of the last question after a successful write. Answering Yes makes the window call
// OpenFolder.
const QString SuccessQuestion = QStringLiteral(
    "Das elektronische Empfangsbekenntnis wurde erstellt.\n\nSoll der Zielordner geöffnet werden?");

// Font classes of the placement table: 12 pixels, 14 pixels, and 14 pixels bold, as
// controlsArePlaced checks them.
enum class TFont { Size12, Size14, Bold14 };

// How the user comes into the date field before typing.
enum class TReach { Tab, ClickAtStart, ClickInTheMiddle, ClickAtEnd, SelectAll };

// Where a file stands after the output button: not there, with its old bytes, or newly written.
enum class TFileAfter { None, Old, New };
// What the output path label shows afterwards.
enum class TPathShown { Nothing, Earlier, Chosen };
// What the user does once the first answer is through.
enum class TAgain { No, SameInput, NewInput };

// A press of the output button: the window's setup and the user's answers to the dialogs.
struct TOutputSetup {
    // The input's file name in the test folder; "" when none is chosen.
    QByteArray Input = "eingang.xml";
    // The input is a copy of the sample request; else it is missing.
    bool InputThere = true;
    // An answer was written before (frueher.xml), so the output label shows its path.
    bool Earlier = false;
    // The save dialog's answer, a name in the folder ziel/; "" cancels the dialog.
    QByteArray Output = "xjustiz_nachricht.xml";
    // Old files under the answer's and the PDF's names.
    bool OldXml = false;
    // The old PDF's name comes from ChangeExtensionToPdf of the answer's path, as the window
    // derives it.
    bool OldPdf = false;
    // State given to CreatePdfCheckBox before the press.
    bool PdfWanted = true;
    // When set, Reject checks the rejection button and applies Reason and Memo. Otherwise the
    // window stays on confirming.
    bool Reject = false;
    // Index given to ReasonComboBox. -1 clears the selection, the case refused with the
    // missing-reason error.
    int Reason = 0;
    // Text put into ReasonMemo, only when Reject is set; it is checked afterwards in either case.
    QString Memo = {};
    // The questions answered Yes: "xml" (replace the answer), "pdf" (replace the PDF),
    // "success" (open the target folder).
    QStringList YesTo = {};
    // The target folder is removed while the success question is open.
    bool FolderGoneMeanwhile = false;
    // Whether a second press follows, and with which input file.
    TAgain Again = TAgain::No;
    // Typed into the date field before the button is clicked with the mouse; "" leaves the
    // field as set.
    QString Typed = {};
};

// What the user sees of it.
struct TOutputSeen {
    // Whether the save dialog was called once. Only a refusal before the dialog, such as a missing
    // input, leaves it uncalled.
    bool SaveAsked = true;
    // The questions asked, in order, named as in TOutputSetup::YesTo.
    QStringList Asked = {};
    // Busy changes, questions, messages and errors in the order they came.
    QStringList Log = {};
    // The errors shown; "%1" stands for the input's path.
    QStringList Errors = {};
    // The boxes that only tell something.
    QStringList Messages = {};
    // Expected state of the answer file and the PDF. Old and New are told apart by content.
    TFileAfter Xml = TFileAfter::None;
    TFileAfter Pdf = TFileAfter::None;
    // Chosen unless a row says otherwise: the label shows the path the save dialog returned.
    TPathShown OutputLabel = TPathShown::Chosen;
    // When set, OpenFolder must have received the target folder with a trailing slash.
    bool FolderOpened = false;
};

// What a screen reader says for AControl: the text of the label it is labelled by, or else its
// own accessible name.
QString SpokenName(QWidget* AControl)
{
    // May be null for a widget without an accessible interface; an empty name is returned then,
    // which the screen-reader test refuses.
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(AControl);
    if (!Face)
        return QString();
    // Each relation pairs the related interface with its relation kind. Only the first label is
    // read, as a screen reader would say it.
    const auto Labels = Face->relations(QAccessible::Label);
    return Labels.isEmpty() ? Face->text(QAccessible::Name)
                            : Labels.first().first->text(QAccessible::Name);
}

// The controls of the window that Tab can reach.
QList<QWidget*> FocusableControls(const TMainForm& AForm)
{
    // Only direct children of the central widget are looked at. Tab focus depends on the focus
    // policy alone, so the disabled reason controls are included.
    QList<QWidget*> Controls;
    for (QWidget* Control :
        AForm.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Tests the TabFocus bit, so StrongFocus controls count and click-only or NoFocus controls
        // do not.
        if (Control->focusPolicy() & Qt::TabFocus)
            Controls.append(Control);
    }
    return Controls;
}

// Outermost message first; each wraps the next with std::throw_with_nested.
std::exception_ptr NestedError(const QStringList& AMessages, qsizetype AIndex = 0)
{
    // Builds the chain from the inside out. For {"außen", "mitte", "innen"}, index 2 throws
    // "innen", index 1 wraps it in "mitte", and index 0 wraps that in "außen".
    try {
        // The last message has nothing to wrap and is thrown plain. Every message before it needs
        // a deeper exception to nest.
        if (AIndex == AMessages.size() - 1)
            throw Exception(AMessages[AIndex].toStdString());
        try {
            // Rethrown so the catch below makes it the current exception, which
            // std::throw_with_nested takes as the nested one.
            std::rethrow_exception(NestedError(AMessages, AIndex + 1));
        } catch (...) {
            // Throws the message at this index with the current exception stored inside it as the
            // nested one.
            std::throw_with_nested(Exception(AMessages[AIndex].toStdString()));
        }
    } catch (...) {
        // Each level's exception is caught and returned as a pointer, so the caller gets the whole
        // chain without it propagating.
        return std::current_exception();
    }
    return nullptr;
}

// Returns empty bytes when the file cannot be opened, so a missing file compares as empty content.
QByteArray ReadAll(const QString& APath)
{
    QFile File(APath);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Writes a file whose name is given as the bytes the file system sees, whatever Qt makes of them.
bool WriteRaw(const QByteArray& APath, const QByteArray& ABytes)
{
    // O_EXCL makes creation fail when the name exists, so a test setup never silently overwrites a
    // file. The name bytes go straight to open, with no Qt conversion.
    const int File = ::open(APath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (File < 0)
        return false;
    // Counts as written only when a single write call takes every byte; a short write counts as
    // failure.
    const bool Written = ::write(File, ABytes.constData(), static_cast<std::size_t>(ABytes.size()))
        == ABytes.size();
    // close is the left operand and always runs, so the descriptor is closed even after a failed
    // write.
    return ::close(File) == 0 && Written;
}

// The names of the files in APath, hidden ones included.
QStringList FilesIn(const QString& APath)
{
    // Lists files only, hidden ones included, so a stray dot file counts. Folders such as ziel/
    // are left out, which keeps the check of the test folder to files.
    return QDir(APath).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Where a word-wrapping label with AFlags places AText inside ARoom.
QRect NeededRect(const QWidget& AControl, QSize ARoom, const QString& AText)
{
    // Word-wraps AText inside ARoom in the control's font and returns the box it occupies. With
    // more lines the height grows, and a word wider than the room makes the width exceed it.
    return AControl.fontMetrics().boundingRect(
        QRect(QPoint(), ARoom), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AText);
}

// The name of the control of the window that has the focus (a date edit's inner line edit
// counts as the date edit).
QString FocusedControl(const QWidget* AForm)
{
    // Walks up from the widget with the focus until one whose parent is ClientArea. The inner line
    // edit of DateEdit1 thus yields "DateEdit1". Reaching AForm or running out of parents yields
    // "".
    for (QWidget* W = QApplication::focusWidget(); W && W != AForm; W = W->parentWidget()) {
        // ClientArea is looked up on each step. A widget directly inside it is one of the window's
        // named controls.
        if (W->parentWidget() == AForm->findChild<QWidget*>(QStringLiteral("ClientArea")))
            return W->objectName();
    }
    // Nothing focused, or the focus lies outside the client area.
    return QString();
}

} // namespace

// These types are used as QTest data columns. QFETCH and the << of data rows need them known to
// the meta-type system.
Q_DECLARE_METATYPE(TFont)
Q_DECLARE_METATYPE(TReach)
Q_DECLARE_METATYPE(TBoxKind)
Q_DECLARE_METATYPE(TOutputSetup)
Q_DECLARE_METATYPE(TOutputSeen)

class TMainFormTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init for each test function and data row. The window is built on *Dialogs and
    // keeps it, so cleanup destroys the window first.
    std::unique_ptr<TFakeDialogs> Dialogs;
    std::unique_ptr<TMainForm> Form;
    // Set once in initTestCase. Copied into the test folder as the input, and chosen directly as
    // the new input for a second press.
    QString SampleFile;
    // The font the platform and its theme gave the application.
    QFont PlatformFont;

    // Input chosen; the save dialog answers AOutput.
    void ChooseFiles(const QString& AInput, const std::optional<QString>& AOutput)
    {
        // The open answer must be set before the click that reads it. The save answer is only used
        // by a later press of the output button, so setting it afterwards is enough.
        Dialogs->OpenAnswer = AInput;
        Form->SelectInputFileButton->click();
        Dialogs->SaveAnswer = AOutput;
    }

    // The rejection button is checked first, so the reason controls are enabled when index and
    // text are set, as a user would meet them.
    void Reject(int AReason, const QString& AText)
    {
        Form->RejectRadioButton->setChecked(true);
        // -1 clears the selection, which BuildOptionsFromUi refuses while rejecting.
        Form->ReasonComboBox->setCurrentIndex(AReason);
        Form->ReasonMemo->setPlainText(AText);
    }

private slots:
    // Taken before SetUpApplication runs, so platformThemeFontArrived sees the font the platform
    // and theme gave, not anything set later.
    void initTestCase()
    {
        PlatformFont = QApplication::font();
        SetUpApplication();
        // ZEMRO_TEST_DATA_DIR is a string macro; it joins with the literal into the full path of
        // the sample request.
        SampleFile = QStringLiteral(ZEMRO_TEST_DATA_DIR "/request_3_6_2.xml");
    }

    // A fresh fake and window for every test, so no answers, records or control states carry over.
    void init()
    {
        Dialogs = std::make_unique<TFakeDialogs>();
        Form = std::make_unique<TMainForm>(*Dialogs);
    }

    // The window goes before the fake it was built on.
    void cleanup()
    {
        Form.reset();
        Dialogs.reset();
    }

    // The caption, the client size and the object name are fixed; the size is checked once the
    // window is on screen.
    void windowHasCaptionAndClientArea()
    {
        Form->show();
        // Waits until the window is mapped, so the geometry checked is the one it really got.
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        QCOMPARE(Form->windowTitle(), QString::fromUtf8(ZemroCaption));
        QCOMPARE(Form->centralWidget()->size(), QSize(932, 604));
        QCOMPARE(Form->objectName(), QStringLiteral("MainForm"));
    }

    // Each row is named after a control's object name. controlsArePlaced finds the control through
    // the row's data tag, so a misspelled tag fails on the lookup.
    void controlsArePlaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<TFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");

        // Adds one row: kind, font class, text and geometry, in the column order declared above.
        const auto Row = [](const char* AName, const char* AKind, TFont AFont, const QString& AText,
                             QRect AGeometry) {
            QTest::newRow(AName) << QString::fromLatin1(AKind) << AFont << AText << AGeometry;
        };
        using enum TFont;
        // The label texts carry "\r\n" and are compared exactly, so line breaks cannot be dropped
        // or changed to "\n".
        Row("Label1", "QLabel", Size14,
            QStringLiteral(
                "Wenn Sie mit \"Mein Justizpostfach\" arbeiten, über das \"i\" neben der "
                "Nachricht die Datei xjustiz_nachricht.xml herunterladen. \r\nAnschließend "
                "hier einlesen. Speichern Sie die Datei unter einem abweichenden Namen, da "
                "später eine Datei mit gleichem Namen erstellt wird!"),
            { 24, 65, 881, 63 });
        Row("Label2", "QLabel", Bold14, QStringLiteral("1. Eingehende xJustiz Datei auswählen:"),
            { 24, 31, 593, 26 });
        Row("Label3", "QLabel", Size12, QStringLiteral("Ausgewählte Datei:"), { 24, 152, 120, 17 });
        // The path labels start empty; their text comes only from the file dialogs.
        Row("InputPathLabel", "QLabel", Size14, QString(), { 24, 177, 881, 38 });
        Row("SelectInputFileButton", "QPushButton", Size12, QStringLiteral("Datei auswählen"),
            { 776, 136, 129, 33 });
        Row("Label5", "QLabel", Bold14, QStringLiteral("2. Vorgehensweise auswählen:"),
            { 24, 223, 545, 26 });
        Row("Label6", "QLabel", Size14,
            QStringLiteral("Sie können als nächstes auswählen, ob Sie den Empfang bestätigen oder "
                           "aber\r\ndas Empfangsbekenntnis ablehnen."),
            { 24, 257, 497, 49 });
        Row("ConfirmRadioButton", "QRadioButton", Size14, QStringLiteral("Bestätigen"),
            { 24, 344, 97, 19 });
        Row("RejectRadioButton", "QRadioButton", Size14, QStringLiteral("Ablehnen"),
            { 144, 344, 97, 19 });
        Row("ReasonComboBox", "QComboBox", Size12,
            QStringLiteral("Zustellungsempfänger nicht am Verfahren beteiligt"),
            { 144, 371, 313, 22 });
        Row("ReasonMemo", "QPlainTextEdit", Size12, QString(), { 608, 232, 297, 131 });
        Row("Label7", "QLabel", Bold14, QStringLiteral("3. Ausgabedatei erstellen"),
            { 24, 415, 545, 26 });
        Row("Label8", "QLabel", Size14,
            QStringLiteral(
                "Abschließend erstellen Sie eine Ausgabedatei. Diese muss ebenfalls den Namen "
                "xjustiz_nachricht.xml haben.\r\nDiese Datei muss dann als einziger "
                "Dateianhang in einer Nachricht an das Gericht geschickt werden."),
            { 24, 465, 881, 49 });
        Row("Label9", "QLabel", Size12, QStringLiteral("Ausgewählte Datei:"), { 24, 536, 120, 17 });
        Row("OutputPathLabel", "QLabel", Size14, QString(), { 24, 561, 881, 17 });
        Row("SelectOutputFileButton", "QPushButton", Size12, QStringLiteral("Datei auswählen"),
            { 776, 513, 129, 33 });
        Row("DateEdit1", "QDateEdit", Size12, QString(), { 608, 371, 100, 22 });
        Row("Label4", "QLabel", Size12, QStringLiteral("Datum:"), { 543, 376, 57, 17 });
        Row("Label10", "QLabel", Size12, QStringLiteral("Ablehnungsgrund:"), { 23, 376, 113, 17 });
        Row("DeviatingRecipientCheckBox", "QCheckBox", Size12,
            QStringLiteral("Abweichender Zustellempfänger"), { 255, 344, 217, 19 });
        Row("CreatePdfCheckBox", "QCheckBox", Size12, QStringLiteral("Pdf erzeugen"),
            { 480, 344, 120, 19 });
    }

    // Checks the class, font, text, wrapping and place of one control, then resizes the window
    // both smaller and larger and checks the place again.
    void controlsArePlaced()
    {
        QFETCH(QString, kind);
        QFETCH(TFont, font);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);

        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        // The data tag is the object name, so each row checks exactly the control it is named
        // after.
        auto* Control = Form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(Control);
        // Every control must sit directly in the central widget; a control nested in a layout
        // widget would fail here.
        QCOMPARE(Control->parentWidget(), Form->centralWidget());
        QCOMPARE(QString::fromLatin1(Control->metaObject()->className()), kind);
        QVERIFY(Control->isVisible());

        // Its own font, whatever the application's or a desktop theme's.
        QVERIFY(Control->testAttribute(Qt::WA_SetFont));
        // Size12 means 12 pixels; both 14 classes mean 14 pixels, told apart by bold.
        QCOMPARE(Control->font().pixelSize(), font == TFont::Size12 ? 12 : 14);
        QCOMPARE(Control->font().bold(), font == TFont::Bold14);

        if (auto* Label = qobject_cast<QLabel*>(Control)) {
            QCOMPARE(Label->text(), text);
            // A path stays on one line and is shortened instead.
            QCOMPARE(Label->wordWrap(), !QByteArray(QTest::currentDataTag()).endsWith("PathLabel"));
            // Plain text, so a path or text containing markup is shown as written.
            QCOMPARE(Label->textFormat(), Qt::PlainText);
        } else if (auto* Button = qobject_cast<QAbstractButton*>(Control)) {
            QCOMPARE(Button->text(), text);
        } else if (auto* Combo = qobject_cast<QComboBox*>(Control)) {
            QCOMPARE(Combo->currentText(), text);
        }

        // The window can be resized; the controls stay put.
        QCOMPARE(Control->geometry(), geometry);
        for (const QSize& Size : { QSize(500, 300), QSize(1400, 1000) }) {
            Form->resize(Size);
            // Resizing reaches the central widget through events, so QTRY_COMPARE waits for it
            // before the geometry is checked.
            QTRY_COMPARE(Form->centralWidget()->width(), Size.width());
            QCOMPARE(Control->geometry(), geometry);
        }
    }

    // The three reasons of the code list; an answer with any other is invalid.
    void reasonsAreAFixedList()
    {
        // Order matters: the index chosen becomes the rejection code, as options shows.
        const QStringList Expected
            = { QStringLiteral("Zustellungsempfänger nicht am Verfahren beteiligt"),
                  QStringLiteral("Inhalt der Sendung unklar oder unvollständig"),
                  QStringLiteral("Zertifikatsprüfung fehlgeschlagen") };
        QStringList Items;
        for (int I = 0; I < Form->ReasonComboBox->count(); ++I)
            Items << Form->ReasonComboBox->itemText(I);
        QCOMPARE(Items, Expected);
        // Not editable, so no text outside these three can be chosen.
        QVERIFY(!Form->ReasonComboBox->isEditable());
    }

    // The state of a new window, before any file is chosen.
    void startState()
    {
        QVERIFY(Form->ConfirmRadioButton->isChecked());
        QVERIFY(!Form->RejectRadioButton->isChecked());
        QCOMPARE(Form->ReasonComboBox->currentIndex(), 0);
        QVERIFY(!Form->ReasonComboBox->isEnabled());
        QVERIFY(Form->ReasonMemo->toPlainText().isEmpty());
        QCOMPARE(Form->ReasonMemo->placeholderText(), QStringLiteral("Begründung der Ablehnung"));
        QVERIFY(!Form->ReasonMemo->isEnabled());
        QVERIFY(Form->InputPathLabel->text().isEmpty());
        QVERIFY(Form->OutputPathLabel->text().isEmpty());
        // Today is both the preset date and the latest date the field allows.
        QCOMPARE(Form->DateEdit1->date(), QDate::currentDate());
        QCOMPARE(Form->DateEdit1->maximumDate(), QDate::currentDate());
        QVERIFY(Form->DateEdit1->calendarPopup());
        QVERIFY(Form->CreatePdfCheckBox->isChecked());
        QVERIFY(!Form->DeviatingRecipientCheckBox->isChecked());
        QVERIFY(!Form->SelectInputFileButton->isDefault()
            && !Form->SelectOutputFileButton->isDefault());
        QVERIFY(!Form->SelectInputFileButton->autoDefault()
            && !Form->SelectOutputFileButton->autoDefault());

        const auto Controls
            = Form->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // 21 matches the rows of controlsArePlaced_data, so a control added to the window without
        // a placement row fails here.
        QCOMPARE(Controls.size(), 21);
        // Only the two reason controls start disabled, because confirming is preselected.
        for (const QWidget* Control : Controls) {
            if (Control != Form->ReasonComboBox && Control != Form->ReasonMemo)
                QVERIFY2(Control->isEnabled(), qPrintable(Control->objectName()));
        }

        // The work starts with step 1.
        Form->show();
        // The window must be active before the focus means anything; the first control focused is
        // the input file button.
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        QCOMPARE(FocusedControl(Form.get()), QStringLiteral("SelectInputFileButton"));
    }

    // The menu bar, its two menus and their entries, in order, with German texts and mnemonics.
    void menus()
    {
        QCOMPARE(Form->menuBar(), Form->MainMenu1);
        QCOMPARE(Form->MainMenu1->objectName(), QStringLiteral("MainMenu1"));
        const auto Menus = Form->MainMenu1->actions();
        QCOMPARE(Menus.size(), 2);
        QCOMPARE(Menus[0]->menu(), Form->MenuItem1);
        QCOMPARE(Menus[1]->menu(), Form->MenuItem3);
        QCOMPARE(Form->MenuItem1->title(), QStringLiteral("&Datei"));
        QCOMPARE(Form->MenuItem3->title(), QStringLiteral("&Hilfe"));
        QCOMPARE(Form->MenuItem1->actions(), QList<QAction*>({ Form->MenuItem4 }));
        QCOMPARE(Form->MenuItem3->actions(), QList<QAction*>({ Form->MenuItem5, Form->MenuItem6 }));
        QCOMPARE(Form->MenuItem4->text(), QStringLiteral("&Beenden"));
        QCOMPARE(Form->MenuItem5->text(), QStringLiteral("&Webseite"));
        QCOMPARE(Form->MenuItem6->text(), QStringLiteral("&Über"));
        // QuitRole marks the quit entry for platforms that move it into an application menu.
        QCOMPARE(Form->MenuItem4->menuRole(), QAction::QuitRole);
        for (const QAction* Entry : { Form->MenuItem4, Form->MenuItem5, Form->MenuItem6 }) {
            QVERIFY(Entry->shortcut().isEmpty());
            QVERIFY(Entry->isEnabled());
        }
    }

    // The expected order starts and ends at the output button, so the last Tab proves the cycle
    // closes back where it began.
    void tabOrder_data()
    {
        QTest::addColumn<bool>("rejecting");
        QTest::addColumn<QStringList>("order");
        const QStringList Head = { "SelectOutputFileButton", "SelectInputFileButton",
            "RejectRadioButton", "ConfirmRadioButton" };
        const QStringList Tail = { "DateEdit1", "DeviatingRecipientCheckBox", "CreatePdfCheckBox",
            "SelectOutputFileButton" };
        // While confirming, the reason controls are disabled and Tab passes from
        // ConfirmRadioButton straight to DateEdit1.
        QTest::newRow("confirming skips the disabled reason controls") << false << Head + Tail;
        QTest::newRow("rejecting")
            << true << Head + QStringList { "ReasonComboBox", "ReasonMemo" } + Tail;
    }

    void tabOrder()
    {
        QFETCH(bool, rejecting);
        QFETCH(QStringList, order);

        Form->RejectRadioButton->setChecked(rejecting);
        Form->show();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        // Focus starts on the output button with a Tab reason, as if it had been reached by Tab.
        Form->SelectOutputFileButton->setFocus(Qt::TabFocusReason);

        QStringList Seen = { FocusedControl(Form.get()) };
        // Presses Tab until as many controls are recorded as expected. Keys go to the widget with
        // the focus, which may be the date edit's inner line edit.
        while (Seen.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Seen << FocusedControl(Form.get());
        }
        QCOMPARE(Seen, order);
    }

    // Switching to confirming only disables the reason controls. The reason index and text stay
    // for a later switch back.
    void enablingRuleKeepsReasonAndText()
    {
        Form->RejectRadioButton->setChecked(true);
        QVERIFY(!Form->ConfirmRadioButton->isChecked());
        QVERIFY(Form->ReasonComboBox->isEnabled());
        QVERIFY(Form->ReasonMemo->isEnabled());
        Form->ReasonComboBox->setCurrentIndex(2);
        Form->ReasonMemo->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));

        Form->ConfirmRadioButton->setChecked(true);
        QVERIFY(!Form->RejectRadioButton->isChecked());
        QVERIFY(!Form->ReasonComboBox->isEnabled());
        QVERIFY(!Form->ReasonMemo->isEnabled());
        QCOMPARE(Form->ReasonComboBox->currentIndex(), 2);
        QCOMPARE(Form->ReasonMemo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
        QVERIFY(Form->DateEdit1->isEnabled());
        QVERIFY(
            Form->CreatePdfCheckBox->isEnabled() && Form->DeviatingRecipientCheckBox->isEnabled());

        // A real mouse click as well as setChecked, so the rule holds for both ways of choosing.
        QTest::mouseClick(Form->RejectRadioButton, Qt::LeftButton);
        QVERIFY(Form->RejectRadioButton->isChecked());
        QVERIFY(Form->ReasonComboBox->isEnabled() && Form->ReasonMemo->isEnabled());
        QCOMPARE(Form->ReasonComboBox->currentIndex(), 2);
        QCOMPARE(Form->ReasonMemo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    }

    // The about entry shows a single message whose lines are separated by "\r".
    void aboutBox()
    {
        Form->MenuItem6->trigger();
        QCOMPARE(Dialogs->Messages,
            QStringList {
                QStringLiteral("Zemro eEB Edition\rVersion ") + QLatin1String(ZemroVersion) });
    }

    void websiteEntryOpensMakersPage()
    {
        Form->MenuItem5->trigger();
        QCOMPARE(Dialogs->Urls, QStringList { QStringLiteral("https://www.norvane.de") });
        QVERIFY(Dialogs->Errors.isEmpty());
    }

    // A chosen input does not make quitting ask anything; the window simply closes.
    void quitClosesWindowWithoutQuestion()
    {
        ChooseFiles(QStringLiteral("/tmp/eingang.xml"), std::nullopt);
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        Form->MenuItem4->trigger();
        QVERIFY(!Form->isVisible());
        QVERIFY(Dialogs->Questions.isEmpty());
    }

    // The rows fix the rule: a text ending in a letter, digit, "?" or ":" gains a full stop; one
    // ending in ".", "!", ")", a double quote or a blank stays. For a chain, the innermost message
    // is shown; when it is empty, each message is shown followed by "\n".
    void errorText_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full stop stays") << QStringList { "Fehler." } << "Fehler.";
        QTest::newRow("question mark gains one") << QStringList { "Wirklich?" } << "Wirklich?.";
        QTest::newRow("letter gains one") << QStringList { "Fehler" } << "Fehler.";
        QTest::newRow("digit gains one") << QStringList { "Byte 12" } << "Byte 12.";
        QTest::newRow("colon gains one") << QStringList { "Grund:" } << "Grund:.";
        QTest::newRow("umlaut gains one") << QStringList { "Prüfung" } << "Prüfung.";
        QTest::newRow("exclamation mark stays") << QStringList { "Achtung!" } << "Achtung!";
        QTest::newRow("closing parenthesis stays")
            << QStringList { "(kein Zugriff)" } << "(kein Zugriff)";
        QTest::newRow("double quote stays")
            << QStringList { "Datei \"antwort.xml\"" } << "Datei \"antwort.xml\"";
        QTest::newRow("blank stays") << QStringList { "Fehler " } << "Fehler ";
        QTest::newRow("empty stays empty") << QStringList { "" } << "";
        QTest::newRow("nested shows the innermost")
            << QStringList { "außen", "mitte", "innen" } << "innen.";
        QTest::newRow("empty innermost shows the chain")
            << QStringList { "außen", "mitte", "" } << "außen\nmitte\n";
    }

    void errorText()
    {
        QFETCH(QStringList, chain);
        QFETCH(QString, shown);
        // The chain comes from NestedError, outermost message first.
        QCOMPARE(ErrorDisplayText(NestedError(chain)), shown);
    }

    // RunGuarded catches whatever the action throws, shows it through the fake, and returns, so
    // the next call still runs.
    void guardShowsErrorAndGoesOn()
    {
        int After = 0;
        RunGuarded(*Dialogs, [&] {
            throw EFileError("Datei gesperrt");
            // Never reached because of the throw above; After staying 0 proves the action stops at
            // the exception.
            ++After;
        });
        // An int is no std::exception, so only the general text can be shown.
        RunGuarded(*Dialogs, [] { throw 42; });
        QCOMPARE(Dialogs->Errors, QStringList({ "Datei gesperrt.", UnexpectedErrorText() }));
        QCOMPARE(After, 0);
    }

    // Texts from the standard library are never shown: memory failures get a German message, other
    // standard errors get the general text.
    void runtimeTextNeverShown()
    {
        std::exception_ptr Nested;
        try {
            try {
                // A bad_alloc nested inside one of the program's own errors still gets the memory
                // message, as the last case checks.
                throw std::bad_alloc();
            } catch (...) {
                std::throw_with_nested(Exception("außen"));
            }
        } catch (...) {
            Nested = std::current_exception();
        }
        const QString NoMemory
            = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu verarbeiten.");
        const struct {
            const char* Name;
            std::exception_ptr Error;
            QString Shown;
        } Cases[] = {
            { "bad_alloc", std::make_exception_ptr(std::bad_alloc()), NoMemory },
            { "bad_array_new_length", std::make_exception_ptr(std::bad_array_new_length()),
                NoMemory },
            { "runtime error",
                std::make_exception_ptr(std::length_error("basic_string::_M_create")),
                UnexpectedErrorText() },
            { "filesystem error",
                std::make_exception_ptr(std::filesystem::filesystem_error(
                    "cannot get current path", std::make_error_code(std::errc::permission_denied))),
                UnexpectedErrorText() },
            { "innermost bad_alloc inside our error", Nested, NoMemory },
        };
        // QVERIFY2 names the failing case, since the exception pointers cannot be printed.
        for (const auto& C : Cases)
            QVERIFY2(ErrorDisplayText(C.Error) == C.Shown, C.Name);
    }

    // The open dialog's title and filters, then the path in the label and in its accessible name,
    // which joins the label "Ausgewählte Datei:" and the path.
    void inputDialog()
    {
        ChooseFiles(QStringLiteral("/akten/eingang 1.xml"), std::nullopt);
        QCOMPARE(Dialogs->OpenCalls.size(), 1);
        QCOMPARE(Dialogs->OpenCalls[0].Title, QStringLiteral("Eingehende xJustiz-Datei auswählen"));
        QCOMPARE(Dialogs->OpenCalls[0].Filters,
            QStringList({ "XML-Dateien (*.xml)", "Alle Dateien (*)" }));
        QCOMPARE(Form->InputPathLabel->text(), QStringLiteral("/akten/eingang 1.xml"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(Form->InputPathLabel)->text(QAccessible::Name),
            QStringLiteral("Ausgewählte Datei: /akten/eingang 1.xml"));

        // A cancelled open dialog keeps the earlier path and shows no error.
        Dialogs->OpenAnswer.reset();
        Form->SelectInputFileButton->click();
        QCOMPARE(Form->InputPathLabel->text(), QStringLiteral("/akten/eingang 1.xml"));
        QVERIFY(Dialogs->Errors.isEmpty());
    }

    // Columns: the radio choice, reason index and memo put in; the code, text or refusal expected
    // back. Rejecting gives the code index + 1; confirming always gives "1".
    void options_data()
    {
        QTest::addColumn<bool>("rejecting");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        const QString NoReason = QStringLiteral("Bitte wählen Sie einen Ablehnungsgrund aus.");
        // Confirming takes the memo as well, trimmed at both ends, but the code stays "1" whatever
        // reason is selected.
        QTest::newRow("confirm takes leftover text, not the reason") << false << 2 << " \t alt\n"
                                                                     << "1"
                                                                     << "alt"
                                                                     << "";
        // Without a selected reason, confirming is not refused.
        QTest::newRow("confirm without a reason") << false << -1 << ""
                                                  << "1"
                                                  << ""
                                                  << "";
        // Reason 0 gives code "1"; an empty text is allowed.
        QTest::newRow("reject 0 with empty text") << true << 0 << ""
                                                  << "1"
                                                  << ""
                                                  << "";
        QTest::newRow("reject 1") << true << 1 << "unklar"
                                  << "2"
                                  << "unklar"
                                  << "";
        // Only the ends are trimmed; inner line breaks, blank lines included, are kept.
        QTest::newRow("reject 2 keeps inner breaks") << true << 2 << "\n  Grund\n\nmehr  \n"
                                                     << "3"
                                                     << "Grund\n\nmehr"
                                                     << "";
        // No-break spaces are not trimmed; only the ordinary blank and line break at the end go.
        QTest::newRow("no-break spaces are text, not blanks")
            << true << 1 << QString::fromUtf8("\u00A0Grund\u00A0 \n") << "2"
            << QString::fromUtf8("\u00A0Grund\u00A0") << "";
        // A rejection without a reason throws, with the German refusal as its message.
        QTest::newRow("reject without a reason") << true << -1 << "Text"
                                                 << ""
                                                 << "" << NoReason;
    }

    void options()
    {
        QFETCH(bool, rejecting);
        QFETCH(int, reason);
        QFETCH(QString, memo);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, error);

        // setCurrentIndex(-1) clears the selection, the case the last row refuses.
        Form->RejectRadioButton->setChecked(rejecting);
        Form->ReasonComboBox->setCurrentIndex(reason);
        Form->ReasonMemo->setPlainText(memo);
        // A row that expects a refusal fails on the QVERIFY2 when no exception comes. A row that
        // expects none fails when the message is compared with "".
        try {
            const TEEBCreateOptions Options = Form->BuildOptionsFromUi();
            QVERIFY2(error.isEmpty(), "expected a refusal");
            QCOMPARE(Options.Accepted, !rejecting);
            QCOMPARE(QString::fromStdString(Options.RejectionCode), code);
            QCOMPARE(QString::fromStdString(Options.RejectionText), text);
        } catch (const Exception& E) {
            QCOMPARE(QString::fromStdString(E.what()), error);
        }
    }

    // 29 February 2024 is a valid leap day, so it must reach the options unchanged.
    void optionsTakeDateAndBoxes()
    {
        Form->DateEdit1->setDate(QDate(2024, 2, 29));
        Form->DeviatingRecipientCheckBox->setChecked(true);
        Form->CreatePdfCheckBox->setChecked(false);
        const TEEBCreateOptions Options = Form->BuildOptionsFromUi();
        using namespace std::chrono;
        // The receipt date is midnight of that local day.
        QVERIFY(Options.ReceiptDate == TDateTime(local_days(2024y / February / 29)));
        QVERIFY(Options.DeviatingRecipient);
        QVERIFY(!Options.CreatePdf);
    }

    // Columns: how the field is reached, the keys typed, the field's text while focused, the date
    // it holds, the expected refusal and how many days the clock moves on.
    void dateIsTyped_data()
    {
        QTest::addColumn<TReach>("reach");
        QTest::addColumn<QString>("keys"); // "\b" is Backspace
        QTest::addColumn<QString>("text"); // the field's text while it still has the focus
        QTest::addColumn<QDate>("date");
        // What the answer says of a text the field does not take; "" when it takes the text.
        QTest::addColumn<QString>("refusal");
        // Days the clock has gone on since the window opened.
        QTest::addColumn<int>("later");

        const QDate Fifth(2025, 3, 5);
        const struct {
            const char* Name;
            TReach Reach;
        } Ways[] = {
            { "after Tab", TReach::Tab },
            { "after a click at the start", TReach::ClickAtStart },
            { "after a click in the middle", TReach::ClickInTheMiddle },
            { "after a click at the end", TReach::ClickAtEnd },
            { "after Ctrl+A", TReach::SelectAll },
        };
        for (const auto& Way : Ways) {
            // 3 spellings × 5 ways of reaching the field give 15 rows, each expected to hold 5
            // March 2025 as typed.
            for (const char* Keys : { "05.03.2025", "5.3.2025", "05032025" })
                QTest::addRow("%s %s", Keys, Way.Name)
                    << Way.Reach << QString::fromLatin1(Keys) << QString::fromLatin1(Keys) << Fifth
                    << "" << 0;
        }

        // The field starts at 01.12.2011.
        const QDate Start(2011, 12, 1);
        // Built at data time, so these rows follow the real clock and use the field's dd.MM.yyyy
        // spelling.
        const QString Today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        const QString Tomorrow
            = QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
        // The refusal for a text that is no date, quoting the text exactly as typed.
        const auto NoDate = [](const QString& ATyped) {
            return QStringLiteral("Das Datum „%1“ ist kein gültiges Datum. Bitte geben Sie das "
                                  "Empfangsdatum als TT.MM.JJJJ ein.")
                .arg(ATyped);
        };
        // Today is the latest day the field takes.
        QTest::newRow("today, the latest day")
            << TReach::Tab << Today << Today << QDate::currentDate() << "" << 0;
        // With later set to 1, SetToday moves the field's latest day forward, so tomorrow is
        // taken.
        QTest::newRow("tomorrow, once the clock has passed midnight")
            << TReach::Tab << Tomorrow << Tomorrow << QDate::currentDate().addDays(1) << "" << 1;
        // With the clock unchanged, tomorrow stays as typed, the field keeps 01.12.2011, and the
        // answer is refused as lying in the future.
        QTest::newRow("tomorrow is kept as typed, never taken")
            << TReach::Tab << Tomorrow << Tomorrow << Start
            << QStringLiteral("Das Empfangsdatum %1 liegt in der Zukunft.").arg(Tomorrow) << 0;
        // Text without a year stays in the field and is refused, quoted as typed.
        QTest::newRow("never completed") << TReach::Tab << "05.03."
                                         << "05.03." << Start << NoDate("05.03.") << 0;
        QTest::newRow("a two-digit year is no date") << TReach::Tab << "5.3.25"
                                                     << "5.3.25" << Start << NoDate("5.3.25") << 0;
        QTest::newRow("no 31 February") << TReach::Tab << "31.02.2025"
                                        << "31.02.2025" << Start << NoDate("31.02.2025") << 0;
        // The refusal spells the typed date with two-digit day and month: "1.1.1700" becomes
        // "01.01.1700".
        QTest::newRow("before the field's first day")
            << TReach::Tab << "1.1.1700"
            << "1.1.1700" << Start << "Das Empfangsdatum 01.01.1700 liegt vor dem 14.09.1752." << 0;
        // Backspace empties the text; on leaving, the field shows 01.12.2011 again and nothing is
        // refused.
        QTest::newRow("emptied: the field shows its date again") << TReach::Tab << "\b"
                                                                 << "" << Start << "" << 0;
        // The "x" never reaches the text, so the field holds "5.3.2025" and takes it.
        QTest::newRow("a letter is refused as it is typed") << TReach::Tab << "5.3.x2025"
                                                            << "5.3.2025" << Fifth << "" << 0;
        // Backspace removes the typed "4", so the following "3.2025" completes "05.03.2025".
        QTest::newRow("corrected with Backspace") << TReach::Tab << "05.04\b3.2025"
                                                  << "05.03.2025" << Fifth << "" << 0;
    }

    void dateIsTyped()
    {
        QFETCH(TReach, reach);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        QFETCH(int, later);

        // The start date of every row, away from the typed dates so a date taken is told apart
        // from one kept.
        Form->DateEdit1->setDate(QDate(2011, 12, 1));
        Form->show();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        auto* Edit = Form->DateEdit1->findChild<QLineEdit*>();
        QVERIFY(Edit);
        // The control before the date in the tab order.
        Form->ConfirmRadioButton->setFocus(Qt::OtherFocusReason);
        // Clicks land on the vertical middle of the inner line edit.
        const int Middle = Edit->height() / 2;
        switch (reach) {
        case TReach::Tab: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); break;
        case TReach::ClickAtStart:
            // Two pixels in from either edge, or the centre, put the text cursor at the start, in
            // the middle or at the end of the date.
            QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(2, Middle));
            break;
        case TReach::ClickInTheMiddle:
            QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(Edit->width() / 2, Middle));
            break;
        case TReach::ClickAtEnd:
            QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(Edit->width() - 2, Middle));
            break;
        // Tab reaches the field, End moves the cursor, and Ctrl+A then selects the whole text, so
        // the keys typed replace it.
        case TReach::SelectAll:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            break;
        }
        QCOMPARE(FocusedControl(Form.get()), QStringLiteral("DateEdit1"));
        // The clock goes on while the field has the focus.
        const QDate Latest = QDate::currentDate().addDays(later);
        if (later > 0)
            Form->DateEdit1->SetToday([Latest] { return Latest; });

        // Keys go to the focused widget, the field's inner line edit.
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QCOMPARE(FocusedControl(Form.get()), QStringLiteral("DateEdit1"));
        // While focused, the text is as typed, minus any refused characters.
        QCOMPARE(Edit->text(), text);
        QCOMPARE(Form->DateEdit1->date(), date);
        // The calendar's latest day follows the clock given, even while the field is being typed
        // into.
        QCOMPARE(Form->DateEdit1->calendarWidget()->maximumDate(), Latest);

        // Left, the field shows the date it takes, the one the answer gets; a text it does not
        // take stays, and the answer is refused by its name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusedControl(Form.get()), QStringLiteral("DeviatingRecipientCheckBox"));
        // A taken date is shown as dd.MM.yyyy; a refused text stays as typed.
        const QString Shown
            = refusal.isEmpty() ? date.toString(QStringLiteral("dd.MM.yyyy")) : text;
        QCOMPARE(Edit->text(), Shown);
        QCOMPARE(Form->DateEdit1->date(), date);
        // Building the options either returns the date the field holds or throws the refusal
        // quoted in the row.
        try {
            const TDateTime Taken = Form->BuildOptionsFromUi().ReceiptDate;
            QVERIFY2(refusal.isEmpty(), "expected a refusal");
            // The expected receipt date is built from the QDate's year, month and day.
            QCOMPARE(Taken,
                TDateTime(std::chrono::local_days(
                    std::chrono::year(date.year()) / date.month() / date.day())));
        } catch (const Exception& E) {
            QCOMPARE(QString::fromStdString(E.what()), refusal);
        }
        // Building the options, even when refused, leaves the field's text as it was.
        QCOMPARE(Edit->text(), Shown);
    }

    // Down steps one day back; the first Up returns to today, and the second is stopped by the
    // latest day.
    void dateStepsADayAndStopsAtToday()
    {
        Form->show();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        Form->DateEdit1->setFocus(Qt::TabFocusReason);
        const QDate Today = QDate::currentDate();
        QTest::keyClick(Form->DateEdit1, Qt::Key_Down);
        QCOMPARE(Form->DateEdit1->date(), Today.addDays(-1));
        QTest::keyClick(Form->DateEdit1, Qt::Key_Up);
        QTest::keyClick(Form->DateEdit1, Qt::Key_Up);
        QCOMPARE(Form->DateEdit1->date(), Today);

        // Enter on a text that is no date shows the date the field holds.
        QTest::keyClicks(Form->DateEdit1, QStringLiteral("05.03."));
        QTest::keyClick(Form->DateEdit1, Qt::Key_Return);
        QCOMPARE(Form->DateEdit1->findChild<QLineEdit*>()->text(),
            Today.toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(FocusedControl(Form.get()), QStringLiteral("DateEdit1"));

        // A text left in the field stays there until a date is stepped to, set or picked.
        const QDate Yesterday = Today.addDays(-1);
        // Three ways to a new date: an arrow key, setDate, and choosing in the calendar. Each must
        // replace a text left behind.
        const std::function<void()> Ways[] = {
            [&] { QTest::keyClick(Form->DateEdit1, Qt::Key_Down); },
            [&] { Form->DateEdit1->setDate(Yesterday); },
            [&] { Form->DateEdit1->calendarWidget()->setSelectedDate(Yesterday); },
        };
        for (const auto& Way : Ways) {
            // Each way starts from today with "05.03." typed and the field left by Tab, so the
            // text is kept as unread.
            Form->DateEdit1->setDate(Today);
            Form->DateEdit1->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(Form->DateEdit1, QStringLiteral("05.03."));
            QTest::keyClick(Form->DateEdit1, Qt::Key_Tab);
            // The text left behind, which the field did not take, is reported by UnreadText.
            QCOMPARE(Form->DateEdit1->UnreadText(), QStringLiteral("05.03."));
            Way();
            QCOMPARE(Form->DateEdit1->date(), Yesterday);
            QCOMPARE(Form->DateEdit1->findChild<QLineEdit*>()->text(),
                Yesterday.toString(QStringLiteral("dd.MM.yyyy")));
            QVERIFY(Form->DateEdit1->UnreadText().isEmpty());
        }
    }

    // The window stays open past midnight.
    void latestDayFollowsTheClock()
    {
        Form->show();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        const QDate Today = QDate::currentDate();
        const QDate Tomorrow = Today.addDays(1);
        const auto German = [](QDate ADay) { return ADay.toString(QStringLiteral("dd.MM.yyyy")); };

        // A date kept because it lay in the future is taken once its day has come.
        Form->DateEdit1->setFocus(Qt::TabFocusReason);
        // Tomorrow is typed and the field left; as a future date it stays unread.
        QTest::keyClicks(Form->DateEdit1, German(Tomorrow));
        QTest::keyClick(Form->DateEdit1, Qt::Key_Tab);
        QCOMPARE(Form->DateEdit1->UnreadText(), German(Tomorrow));
        // The clock moves to tomorrow, and building the options now takes the kept text and sets
        // it as the field's date.
        Form->DateEdit1->SetToday([Tomorrow] { return Tomorrow; });
        QCOMPARE(Form->BuildOptionsFromUi().ReceiptDate,
            TDateTime(std::chrono::local_days(
                std::chrono::year(Tomorrow.year()) / Tomorrow.month() / Tomorrow.day())));
        QCOMPARE(Form->DateEdit1->date(), Tomorrow);
        QCOMPARE(Form->DateEdit1->findChild<QLineEdit*>()->text(), German(Tomorrow));

        // A day later still: the date set stays; a press on the arrow opens the calendar up to
        // the new day, and Up steps to it.
        const QDate Later = Today.addDays(2);
        // With the clock two days on, the field's maximum stays at tomorrow; the calendar opened
        // below shows the new day as its latest.
        Form->DateEdit1->SetToday([Later] { return Later; });
        QCOMPARE(Form->DateEdit1->maximumDate(), Tomorrow);
        // Four pixels from the right edge, where the drop-down arrow of the date edit sits.
        QTest::mouseClick(Form->DateEdit1, Qt::LeftButton, {},
            QPoint(Form->DateEdit1->width() - 4, Form->DateEdit1->height() / 2));
        QCalendarWidget* Calendar = Form->DateEdit1->calendarWidget();
        // The calendar pops up through events, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(Calendar->isVisible());
        QCOMPARE(Calendar->maximumDate(), Later);
        QCOMPARE(Form->DateEdit1->date(), Tomorrow);
        // The popup is closed before the keys, so they go to the date edit.
        Calendar->window()->close();
        QTest::keyClick(Form->DateEdit1, Qt::Key_Up);
        QTest::keyClick(Form->DateEdit1, Qt::Key_Up);
        // Two Ups from tomorrow reach the new latest day.
        QCOMPARE(Form->DateEdit1->date(), Later);
    }

    // Only the last path component changes: its part after the last dot is replaced by "pdf", a
    // name without a dot gains ".pdf", a trailing dot is completed, and ".xml" alone becomes
    // ".pdf".
    void pdfPath_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("pdf");
        QTest::newRow("usual name") << "/akten/xjustiz_nachricht.xml"
                                    << "/akten/xjustiz_nachricht.pdf";
        QTest::newRow("no extension") << "/akten/antwort"
                                      << "/akten/antwort.pdf";
        QTest::newRow("dot in a folder name") << "/akten.neu/antwort"
                                              << "/akten.neu/antwort.pdf";
        QTest::newRow("trailing dot") << "/akten/antwort."
                                      << "/akten/antwort.pdf";
        QTest::newRow("only an extension") << "/akten/.xml"
                                           << "/akten/.pdf";
        QTest::newRow("last of two dots") << "/akten/antwort.v2.xml"
                                          << "/akten/antwort.v2.pdf";
    }

    void pdfPath()
    {
        QFETCH(QString, xml);
        QFETCH(QString, pdf);
        QCOMPARE(ChangeExtensionToPdf(xml), pdf);
    }

    // Every way through the output button: a setup and the user's answers to the dialogs go in;
    // the dialogs asked, the messages shown, the labels and the files on disk come out.
    void outputButton_data()
    {
        // Each row pairs a TOutputSetup with the TOutputSeen it must give; outputButton plays it
        // in a fresh temporary folder.
        QTest::addColumn<TOutputSetup>("setup");
        QTest::addColumn<TOutputSeen>("seen");
        using enum TFileAfter;
        using enum TPathShown;
        using enum TAgain;
        // Logs of a full run: busy and idle around the work, then the success question. Failed
        // ends with the error instead. Refused has no busy, since nothing starts.
        const QStringList Written = { "busy", "idle", "question" };
        const QStringList Failed = { "busy", "idle", "error" };
        const QStringList Refused = { "error" };
        const QString NoInput
            = QStringLiteral("Bitte zuerst die eingehende xJustiz-Datei auswählen.");
        const QString NoReason = QStringLiteral("Bitte wählen Sie einen Ablehnungsgrund aus.");
        // "%1" is replaced with the input's path in outputButton, as the window quotes it.
        const QString Missing = QStringLiteral("XJustiz-Datei nicht gefunden: %1.");
        const auto Row = [](const char* AName, const TOutputSetup& ASetup,
                             const TOutputSeen& ASeen) { QTest::newRow(AName) << ASetup << ASeen; };

        // Refused or cancelled before anything is written.
        Row("output before input is refused", { .Input = "" },
            { .SaveAsked = false, .Log = Refused, .Errors = { NoInput }, .OutputLabel = Nothing });
        // A cancelled save dialog changes nothing: no question, no error, no file, no path.
        Row("save dialog cancelled changes nothing", { .Output = "" }, { .OutputLabel = Nothing });
        // An existing answer asked about and answered No: nothing is written or logged beyond the
        // question, and the label keeps no path.
        Row("old answer, replacing it answered No: the file stays untouched", { .OldXml = true },
            { .Asked = { "xml" }, .Log = { "question" }, .Xml = Old, .OutputLabel = Nothing });
        // The save dialog's path is stored before the decision is checked, so the label shows it
        // although the missing reason is refused.
        Row("rejection without a reason is refused, the new path stays",
            { .Output = "antwort.xml", .Reject = true, .Reason = -1, .Memo = "Grund" },
            { .Log = Refused, .Errors = { NoReason } });
        // With no PDF, no reason and no text, the refusal still comes before any busy state.
        Row("rejection without a reason or text, no PDF: refused before any work",
            { .PdfWanted = false, .Reject = true, .Reason = -1 },
            { .Log = Refused, .Errors = { NoReason } });

        // A date typed but no date the field takes stays in the field and is refused by name,
        // never swapped for the date the field held.
        const auto NoDate = [](const char* ATyped) {
            // The same refusal text that dateIsTyped expects, built for a typed Latin-1 text.
            return QStringLiteral("Das Datum „%1“ ist kein gültiges Datum. Bitte geben Sie das "
                                  "Empfangsdatum als TT.MM.JJJJ ein.")
                .arg(QString::fromLatin1(ATyped));
        };
        const QString Tomorrow
            = QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
        // A Typed value makes outputButton type into the date field and then click the button with
        // the mouse.
        Row("unfinished date is refused, the field keeps it", { .Typed = "05.03.202" },
            { .Log = Refused, .Errors = { NoDate("05.03.202") } });
        Row("two-digit year is refused, the field keeps it", { .Typed = "5.3.25" },
            { .Log = Refused, .Errors = { NoDate("5.3.25") } });
        Row("date after today is refused, the field keeps it", { .Typed = Tomorrow },
            { .Log = Refused,
                .Errors
                = { QStringLiteral("Das Empfangsdatum %1 liegt in der Zukunft.").arg(Tomorrow) } });

        // Replacing the PDF beside the answer is asked as well. A No there writes nothing,
        // says so and why, and leaves the earlier answer's path in the window.
        const auto PdfKept = [](const char* APdf) {
            // The message naming the PDF that stays, used when replacing it is answered No.
            return QStringLiteral("Es wurde nichts gespeichert: Das vorhandene PDF „%1“ bleibt "
                                  "erhalten.\n\nBitte wählen Sie einen anderen Dateinamen oder "
                                  "entfernen Sie das Häkchen bei „Pdf erzeugen“.")
                .arg(QString::fromUtf8(APdf));
        };
        // Yes to the answer, then No to the PDF: nothing is written, the message says why, and the
        // label keeps the earlier answer's path.
        Row("answer Yes, PDF No: told that nothing was written, both files stay",
            { .Earlier = true,
                .Output = "antwort.xml",
                .OldXml = true,
                .OldPdf = true,
                .YesTo = { "xml" } },
            { .Asked = { "xml", "pdf" },
                .Log = { "question", "question", "message" },
                .Messages = { PdfKept("antwort.pdf") },
                .Xml = Old,
                .Pdf = Old,
                .OutputLabel = Earlier });
        // Only the PDF exists, so only its question is asked; the message names the PDF built from
        // the UTF-8 bytes of the chosen name.
        Row("only the PDF there, answered No: the box names that PDF",
            { .Earlier = true,
                .Output = "Empfangsbest\xC3\xA4tigung J\xC3\xB6rg.xml",
                .OldPdf = true },
            { .Asked = { "pdf" },
                .Log = { "question", "message" },
                .Messages = { PdfKept("Empfangsbest\xC3\xA4tigung J\xC3\xB6rg.pdf") },
                .Pdf = Old,
                .OutputLabel = Earlier });
        // No to the answer ends the press; the PDF question never comes, although YesTo would have
        // answered it.
        Row("XML answered No: the PDF is not asked",
            { .Earlier = true,
                .Output = "antwort.xml",
                .OldXml = true,
                .OldPdf = true,
                .YesTo = { "pdf" } },
            { .Asked = { "xml" },
                .Log = { "question" },
                .Xml = Old,
                .Pdf = Old,
                .OutputLabel = Earlier });
        // Both questions come before the busy state, so nothing is written until both are
        // answered.
        Row("both answered Yes",
            { .Earlier = true,
                .Output = "antwort.xml",
                .OldXml = true,
                .OldPdf = true,
                .YesTo = { "xml", "pdf" } },
            { .Asked = { "xml", "pdf", "success" },
                .Log = { "question", "question", "busy", "idle", "question" },
                .Xml = New,
                .Pdf = New });
        // With no PDF wanted, its question is not asked, and the old PDF keeps its bytes.
        Row("PDF not wanted: not asked, the old PDF stays",
            { .Earlier = true,
                .Output = "antwort.xml",
                .OldXml = true,
                .OldPdf = true,
                .PdfWanted = false,
                .YesTo = { "xml", "pdf" } },
            { .Asked = { "xml", "success" },
                .Log = { "question", "busy", "idle", "question" },
                .Xml = New,
                .Pdf = Old });
        // With neither file there, only the success question is asked.
        Row("nothing there: nothing asked", { .Earlier = true, .Output = "antwort.xml" },
            { .Asked = { "success" }, .Log = Written, .Xml = New, .Pdf = New });

        // The whole road: written under the bytes of the chosen names, then once more from
        // the same input.
        Row("whole road with PDF", { .Output = "antwort.xml", .Again = SameInput },
            { .Asked = { "success" }, .Log = Written, .Xml = New, .Pdf = New });
        Row("whole road without PDF, an old PDF stays",
            { .Output = "antwort.xml", .OldPdf = true, .PdfWanted = false, .Again = SameInput },
            { .Asked = { "success" }, .Log = Written, .Xml = New, .Pdf = Old });
        // The input and answer names are given as UTF-8 bytes and must reach the disk as exactly
        // those bytes, blanks included.
        Row("whole road, names in UTF-8 with umlauts and blanks",
            { .Input = "Zustellung f\xC3\xBCr M\xC3\xBCller.xml",
                .Output = "Empfangsbest\xC3\xA4tigung J\xC3\xB6rg.xml",
                .Again = SameInput },
            { .Asked = { "success" }, .Log = Written, .Xml = New, .Pdf = New });

        // The answer is written; the last question offers its folder.
        Row("success question answered No", { .PdfWanted = false },
            { .Asked = { "success" }, .Log = Written, .Xml = New });
        Row("success question answered Yes opens the folder",
            { .PdfWanted = false, .YesTo = { "success" } },
            { .Asked = { "success" }, .Log = Written, .Xml = New, .FolderOpened = true });
        // The folder is removed while the success question is open. After Yes, no folder is
        // opened, no error is shown, and no file is left.
        Row("success question answered Yes, folder gone meanwhile",
            { .PdfWanted = false, .YesTo = { "success" }, .FolderGoneMeanwhile = true },
            { .Asked = { "success" }, .Log = Written });
        // A press after an earlier answer still logs busy and idle around the write.
        Row("answer written after an earlier one: busy while it is written",
            { .Earlier = true, .PdfWanted = false },
            { .Asked = { "success" }, .Log = Written, .Xml = New });

        // The service fails: its message is shown and the window keeps its values.
        Row("missing input: the error is shown, the window keeps its values and goes on",
            { .Input = "fehlt.xml",
                .InputThere = false,
                .Reject = true,
                .Reason = 1,
                .Memo = "unklar",
                .Again = NewInput },
            { .Log = Failed, .Errors = { Missing } });
        Row("missing input, no PDF: busy while the service fails",
            { .Input = "fehlt.xml", .InputThere = false, .PdfWanted = false },
            { .Log = Failed, .Errors = { Missing } });
    }

    // Plays one row: builds the files, presses the output button by click or by typing and mouse,
    // then compares dialogs, log, labels, window values and the files on disk.
    void outputButton()
    {
        QFETCH(TOutputSetup, setup);
        QFETCH(TOutputSeen, seen);

        // The input lies in the test folder, the answer goes to its folder ziel/.
        QTemporaryDir Dir;
        // Paths are joined as raw bytes, so names with non-ASCII bytes are built exactly. The
        // input path is decoded as a file dialog would hand it over.
        const QByteArray Top = QFile::encodeName(Dir.path()) + "/";
        const QString Folder = Dir.filePath(QStringLiteral("ziel"));
        const QString Input
            = setup.Input.isEmpty() ? QString() : QFile::decodeName(Top + setup.Input);
        // The input is written only when the row names it and wants it there; WriteRaw refuses to
        // overwrite.
        if (setup.InputThere && !setup.Input.isEmpty())
            QVERIFY(WriteRaw(Top + setup.Input, ReadAll(SampleFile)));
        // What a file dialog gives for these names.
        const QString Xml = QFile::decodeName(Top + "ziel/" + setup.Output);
        const QString Pdf = ChangeExtensionToPdf(Xml);
        // ziel/ is made here only for old files; otherwise it does not exist before the press.
        if (setup.OldXml || setup.OldPdf)
            QVERIFY(QDir().mkpath(Folder));
        // Old contents are short known texts, so Old can be told from New by comparing bytes.
        if (setup.OldXml)
            QVERIFY(WriteRaw(QFile::encodeName(Xml), "alte Antwort"));
        if (setup.OldPdf)
            QVERIFY(WriteRaw(QFile::encodeName(Pdf), "altes PDF"));

        // An earlier answer, whose path a step that writes nothing leaves in the window.
        const QString Earlier = Dir.filePath(QStringLiteral("frueher.xml"));
        // The first press writes frueher.xml in the test folder without a PDF. Forget then clears
        // its calls, so only the press under test is compared.
        if (setup.Earlier) {
            ChooseFiles(Input, Earlier);
            Form->CreatePdfCheckBox->setChecked(false);
            Form->SelectOutputFileButton->click();
            QCOMPARE(Dialogs->Errors, QStringList());
            QCOMPARE(Form->OutputPathLabel->text(), Earlier);
            Dialogs->Forget();
        }

        // Choosing the input also resets the save answer, so the dialog cancels unless the row
        // names an output.
        if (!setup.Input.isEmpty())
            ChooseFiles(Input, std::nullopt);
        if (!setup.Output.isEmpty())
            Dialogs->SaveAnswer = Xml;
        // A fixed date, which the written answer must contain as 2024-03-15.
        Form->DateEdit1->setDate(QDate(2024, 3, 15));
        auto* DateText = Form->DateEdit1->findChild<QLineEdit*>();
        QVERIFY(DateText);
        Form->CreatePdfCheckBox->setChecked(setup.PdfWanted);
        if (setup.Reject)
            Reject(setup.Reason, setup.Memo);
        // Maps the names used in YesTo and Asked to the exact question texts; the PDF question
        // quotes only the PDF's file name.
        const auto Question = [&](const QString& AWhich) {
            if (AWhich == QStringLiteral("xml"))
                return OverwriteQuestion;
            if (AWhich == QStringLiteral("pdf"))
                return QStringLiteral(
                    "Die Datei „%1“ existiert bereits.\n\nSoll sie überschrieben werden?")
                    .arg(QFileInfo(Pdf).fileName());
            return SuccessQuestion;
        };
        // Says Yes exactly when the question is one the row lists. For the success question it
        // first removes the target folder when the row asks for that.
        Dialogs->Answer = [&](const QString& AText) {
            if (AText == SuccessQuestion && setup.FolderGoneMeanwhile)
                QDir(Folder).removeRecursively();
            return std::ranges::any_of(
                setup.YesTo, [&](const QString& AWhich) { return Question(AWhich) == AText; });
        };

        // Without typing, a programmatic click. With typing, the window must be active so the keys
        // reach the field, and the mouse click then moves the focus to the button.
        if (setup.Typed.isEmpty()) {
            Form->SelectOutputFileButton->click();
        } else {
            Form->show();
            Form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Form.get()));
            Form->DateEdit1->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(Form->DateEdit1, setup.Typed);
            QTest::mouseClick(Form->SelectOutputFileButton, Qt::LeftButton);
            // The mouse click takes the focus from the date field, as a user leaving the field
            // would.
            QCOMPARE(FocusedControl(Form.get()), QStringLiteral("SelectOutputFileButton"));
        }

        // The dialogs asked and the messages shown, in their order.
        QCOMPARE(Dialogs->SaveCalls.size(), seen.SaveAsked ? 1 : 0);
        // The save dialog's title, filters and default name are the same on every press.
        if (seen.SaveAsked) {
            QCOMPARE(Dialogs->SaveCalls[0].Title, QStringLiteral("Rücklaufendes eEB speichern"));
            QCOMPARE(Dialogs->SaveCalls[0].Filters,
                QStringList(
                    { "XJustiz-Nachricht (xjustiz_nachricht.xml)", "XML-Dateien (*.xml)" }));
            QCOMPARE(Dialogs->SaveCalls[0].DefaultName, QStringLiteral("xjustiz_nachricht.xml"));
        }
        // Expected question texts, in the order the row lists them.
        QStringList Asked;
        for (const QString& Which : seen.Asked)
            Asked << Question(Which);
        QCOMPARE(Dialogs->Questions, Asked);
        QStringList Errors;
        // Copied by value, so replacing "%1" with the input's path leaves the row's data
        // untouched.
        for (QString Error : seen.Errors)
            Errors << Error.replace(QStringLiteral("%1"), Input);
        QCOMPARE(Dialogs->Errors, Errors);
        QCOMPARE(Dialogs->Messages, seen.Messages);
        QCOMPARE(Dialogs->Log, seen.Log);
        // The folder is passed with a trailing slash.
        QCOMPARE(Dialogs->Folders,
            seen.FolderOpened ? QStringList { Folder + QStringLiteral("/") } : QStringList());

        // The labels, as shown and as a screen reader says them, and the window's values.
        QCOMPARE(Form->InputPathLabel->text(), Input);
        // Nothing, the earlier answer's path, or the path just chosen, as the row says.
        const QString Shown = seen.OutputLabel == TPathShown::Nothing ? QString()
            : seen.OutputLabel == TPathShown::Earlier                 ? Earlier
                                                                      : Xml;
        QCOMPARE(Form->OutputPathLabel->text(), Shown);
        // An empty label gets no accessible name check; otherwise the name joins the caption and
        // the path.
        if (!Shown.isEmpty())
            QCOMPARE(QAccessible::queryAccessibleInterface(Form->OutputPathLabel)
                         ->text(QAccessible::Name),
                QStringLiteral("Ausgewählte Datei: ") + Shown);
        QCOMPARE(Form->RejectRadioButton->isChecked(), setup.Reject);
        // Without a rejection, the reason stays at the preselected index 0.
        QCOMPARE(Form->ReasonComboBox->currentIndex(), setup.Reject ? setup.Reason : 0);
        QCOMPARE(Form->ReasonMemo->toPlainText(), setup.Memo);
        QCOMPARE(Form->DateEdit1->date(), QDate(2024, 3, 15));
        // A typed text the field did not take is still shown after the refusal.
        QCOMPARE(
            DateText->text(), setup.Typed.isEmpty() ? QStringLiteral("15.03.2024") : setup.Typed);
        QCOMPARE(Form->CreatePdfCheckBox->isChecked(), setup.PdfWanted);

        // The files: in the target folder the answer and the PDF as the row says, nothing
        // else; beside the input nothing new.
        QStringList Expected;
        // The file names expected in ziel/, sorted like the listing so the order of the directory
        // does not matter.
        if (seen.Xml != TFileAfter::None)
            Expected << QFileInfo(Xml).fileName();
        if (seen.Pdf != TFileAfter::None)
            Expected << QFileInfo(Pdf).fileName();
        Expected.sort();
        QStringList There = FilesIn(Folder);
        There.sort();
        QCOMPARE(There, Expected);
        // The test folder itself holds only the input and the earlier answer; the subfolder ziel/
        // is not a file and is not listed.
        QStringList Beside;
        if (setup.InputThere && !setup.Input.isEmpty())
            Beside << QFileInfo(Input).fileName();
        if (setup.Earlier)
            Beside << QFileInfo(Earlier).fileName();
        Beside.sort();
        There = FilesIn(Dir.path());
        There.sort();
        QCOMPARE(There, Beside);
        if (seen.Xml == TFileAfter::Old)
            QCOMPARE(ReadAll(Xml), QByteArray("alte Antwort"));
        // stat on the chosen name's raw bytes proves the file exists under exactly those bytes,
        // not a recoded name.
        if (seen.Xml == TFileAfter::New) {
            // Under the very bytes of the chosen name.
            struct stat St { };
            QCOMPARE(::stat((Top + "ziel/" + setup.Output).constData(), &St), 0);
            const QByteArray Answer = ReadAll(Xml);
            // A new answer starts with a UTF-8 byte order mark and the XML declaration, carries
            // the message element, and contains the date set above.
            QVERIFY(Answer.startsWith("\xEF\xBB\xBF<?xml"));
            QVERIFY(Answer.contains("<tns:nachricht.eeb.zuruecklaufend.2200007"));
            QVERIFY(Answer.contains("2024-03-15"));
        }
        if (seen.Pdf == TFileAfter::Old)
            QCOMPARE(ReadAll(Pdf), QByteArray("altes PDF"));
        // A new PDF starts with its PDF header.
        if (seen.Pdf == TFileAfter::New)
            QVERIFY(ReadAll(Pdf).startsWith("%PDF-1.4"));

        // The window goes on: once more, from the same input or from a newly chosen one; the
        // save dialog proposes the usual name again.
        if (setup.Again == TAgain::No)
            return;
        // The input for the second press: the same file, or the sample request chosen anew.
        const QString Next = setup.Again == TAgain::SameInput ? Input : SampleFile;
        if (setup.Again == TAgain::NewInput)
            ChooseFiles(SampleFile, std::nullopt);
        QCOMPARE(Form->InputPathLabel->text(), Next);
        // The second answer goes to the test folder; Forget clears the first press's records
        // before it.
        const QString Second = Dir.filePath(QStringLiteral("zweite.xml"));
        Dialogs->SaveAnswer = Second;
        Dialogs->Forget();
        Form->SelectOutputFileButton->click();
        QCOMPARE(Dialogs->Errors, QStringList());
        QCOMPARE(Dialogs->SaveCalls.size(), 1);
        // The default name offered is the usual one again, not the name of the previous answer.
        QCOMPARE(Dialogs->SaveCalls[0].DefaultName, QStringLiteral("xjustiz_nachricht.xml"));
        QVERIFY(ReadAll(Second).startsWith("\xEF\xBB\xBF<?xml"));
        QCOMPARE(Form->OutputPathLabel->text(), Second);
        QCOMPARE(Form->InputPathLabel->text(), Next);
    }
    // After SetUpApplication, Qt's own boxes and dialogs speak German and untitled boxes show the
    // program's name.
    void setUpSpeaksGermanAndNamesTheProgram()
    {
        // A box without a headline shows this name; the caption of the window stays its own.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Zemro eEB"));
        QCOMPARE(Form->windowTitle(), QString::fromUtf8(ZemroCaption));

        // A box without a title, to read the German texts of its standard buttons.
        QMessageBox Box(QMessageBox::Question, QString(), QStringLiteral("Frage"),
            QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(Box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        QCOMPARE(Box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
        QDialogButtonBox Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(Buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

        // Qt's own file dialog, not the desktop's, so its widgets can be found by object name.
        QFileDialog Dialog;
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        const auto* LookIn = Dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(LookIn);
        QCOMPARE(LookIn->text(), QStringLiteral("Suchen in:"));
        const auto* FileButtons = Dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(FileButtons);
        QStringList Texts;
        for (const QAbstractButton* Button : FileButtons->buttons())
            Texts << Button->text();
        // Sorted, since the order of the buttons depends on the platform style.
        Texts.sort();
        QCOMPARE(Texts, QStringList({ "Abbrechen", "S&peichern" }));
    }

    // A run under a desktop theme names the theme's font ("DejaVu Sans,11"): the fit tests
    // prove something there only when that font really arrived.
    void platformThemeFontArrived()
    {
        // Set only by a run under a desktop theme; without it the test is skipped, not passed.
        const QString Expected = qEnvironmentVariable("ZEMRO_THEME_FONT");
        if (Expected.isEmpty())
            QSKIP("runs only under a desktop theme; ZEMRO_THEME_FONT names the font it sets");
        // Compared as "family,points", the form the variable gives.
        QCOMPARE(
            PlatformFont.family() + QLatin1Char(',') + QString::number(PlatformFont.pointSize()),
            Expected);
    }

    // QFontInfo gives the family really resolved, so a font missing from the system fails even
    // when it was requested.
    void everyControlUsesTheLayoutsFont()
    {
        for (const QWidget* Control :
            Form->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(QFontInfo(Control->font()).family() == QString::fromLatin1(WindowFontFamily),
                qPrintable(Control->objectName() + ": " + QFontInfo(Control->font()).family()));
    }

    // In the window's font every fixed text fits its place as drawn: nothing is shortened.
    void textsFitTheirPlaces()
    {
        // Only TFittedLabel labels and buttons are measured; other direct children are passed
        // over.
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        for (QWidget* Control :
            Form->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QByteArray Name = Control->objectName().toLatin1();
            // Wrapping the text in the label's own size must fit, and the shown text must be the
            // whole text.
            if (auto* Label = dynamic_cast<TFittedLabel*>(Control)) {
                const QRect Needed = NeededRect(*Label, Label->size(), Label->text());
                QVERIFY2(
                    Needed.width() <= Label->width() && Needed.height() <= Label->height(), Name);
                QCOMPARE(Label->ShownText(), Label->text());
            } else if (auto* Button = qobject_cast<QAbstractButton*>(Control)) {
                // A button is wide enough when its size hint fits its width.
                QVERIFY2(Button->sizeHint().width() <= Button->width(), Name);
            }
        }

        // The date fits its field; a line edit keeps two pixels free at each side of its text.
        auto* DateText = Form->DateEdit1->findChild<QLineEdit*>();
        QVERIFY(DateText);
        // Two pixels free on each side of the text: 4 in all, within the line edit's contents
        // rect.
        Form->DateEdit1->setDate(QDate(2000, 8, 28));
        QVERIFY2(DateText->fontMetrics().horizontalAdvance(DateText->text()) + 4
                <= DateText->contentsRect().width(),
            qPrintable(DateText->text()));

        // Each reason is selected in turn, measured against the combo box's text area, and must be
        // shown whole, without a tooltip.
        auto* Combo = dynamic_cast<TFittedComboBox*>(Form->ReasonComboBox);
        QVERIFY(Combo);
        for (int I = 0; I < Combo->count(); ++I) {
            Combo->setCurrentIndex(I);
            QVERIFY2(Combo->fontMetrics().horizontalAdvance(Combo->itemText(I))
                    <= Combo->TextRect().width(),
                qPrintable(Combo->itemText(I)));
            QCOMPARE(Combo->ShownText(), Combo->itemText(I));
            QVERIFY(Combo->toolTip().isEmpty());
        }
    }

    // Each of the two lines fits 497 pixels, the label's width, so wrapping the whole text is as
    // high as two lines and within the label's 49 pixels.
    void label6KeepsItsTwoLines()
    {
        const QString Text = Form->Label6->text();
        const QStringList Lines = Text.split(QStringLiteral("\r\n"));
        QCOMPARE(Lines.size(), 2);
        const QFontMetricsF Metrics(Form->Label6->font());
        for (const QString& Line : Lines)
            QVERIFY2(Metrics.horizontalAdvance(Line) <= 497, qPrintable(Line));
        const QSize Room(497, 1000);
        QCOMPARE(NeededRect(*Form->Label6, Room, Text).height(),
            NeededRect(*Form->Label6, Room, QStringLiteral("x\nx")).height());
        QVERIFY(NeededRect(*Form->Label6, Room, Text).height() <= 49);
    }

    // Rooms in which the two-line text fits or does not, and a single word wider than its label.
    void labelShortensWhatDoesNotFit_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortened");
        const QString Long = QStringLiteral(
            "Sie können als nächstes auswählen, ob Sie den Empfang bestätigen oder aber\r\n"
            "das Empfangsbekenntnis ablehnen.");
        QTest::newRow("fits") << QSize(800, 60) << Long << false;
        QTest::newRow("three lines in the room of two") << QSize(300, 40) << Long << true;
        QTest::newRow("second paragraph has no room") << QSize(540, 20) << Long << true;
        QTest::newRow("one word wider than the label")
            << QSize(60, 40) << QStringLiteral("Empfangsbekenntnis") << true;
    }

    void labelShortensWhatDoesNotFit()
    {
        QFETCH(QSize, room);
        QFETCH(QString, text);
        QFETCH(bool, shortened);

        // A label that wraps, without parent or window, so nothing is ever painted before the
        // checks.
        TFittedLabel Label(TFittedLabel::TFit::Wrap, nullptr);
        QFont Font = Label.font();
        Font.setPixelSize(14);
        Label.setFont(Font);
        Label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label.resize(room);
        Label.setText(text);
        // Nothing has been painted: the tooltip follows the text and the size by itself.
        const QString Shown = Label.ShownText();
        if (!shortened) {
            QCOMPARE(Shown, text);
            QVERIFY(Label.toolTip().isEmpty());
            return;
        }
        // A shortened text ends with an ellipsis; the tooltip and text() keep the full text.
        QVERIFY2(Shown.endsWith(QStringLiteral("…")), qPrintable(Shown));
        QCOMPARE(Label.toolTip(), text);
        QCOMPARE(Label.text(), text);
        // What is drawn fits, and it is the start of the text.
        const QRect Needed = NeededRect(Label, room, Shown);
        QVERIFY2(
            Needed.width() <= room.width() && Needed.height() <= room.height(), qPrintable(Shown));
        // Compared after simplified(), since wrapping and "\r\n" change only the white space
        // between words.
        QVERIFY2(text.simplified().startsWith(Shown.chopped(1).simplified()), qPrintable(Shown));

        // A hidden widget hears of its new size when it is shown.
        Label.show();
        Label.resize(1000, 200);
        QVERIFY(Label.toolTip().isEmpty());
    }

    // A combo box 120 pixels wide cannot show the long reason, but the short item fits.
    void comboShortensALongItem()
    {
        const QString Reason = QStringLiteral("Zustellungsempfänger nicht am Verfahren beteiligt");
        TFittedComboBox Combo;
        Combo.resize(120, 22);
        Combo.addItems({ Reason, QStringLiteral("Kurz") });

        // Nothing has been painted: the tooltip follows the item and the size by itself.
        const QString Shown = Combo.ShownText();
        QVERIFY2(Shown.endsWith(QStringLiteral("…")), qPrintable(Shown));
        QVERIFY(Reason.startsWith(Shown.chopped(1)));
        QVERIFY(Combo.fontMetrics().horizontalAdvance(Shown) <= Combo.TextRect().width());
        QCOMPARE(Combo.toolTip(), Reason);

        Combo.setCurrentIndex(1);
        QCOMPARE(Combo.ShownText(), QStringLiteral("Kurz"));
        QVERIFY(Combo.toolTip().isEmpty());

        Combo.setCurrentIndex(0);
        QCOMPARE(Combo.toolTip(), Reason);
        Combo.show();
        Combo.resize(600, 22);
        QVERIFY(Combo.toolTip().isEmpty());
    }

    void pathIsShortenedInTheMiddle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        // A folder part far wider than 881 pixels, and a file name of 120 letters.
        const QString Folders = QStringLiteral("/home/benutzer/")
            + QStringLiteral("Mandanten und Verfahren/").repeated(12);
        const QString LongName = QStringLiteral("a").repeated(120) + QStringLiteral(".xml");
        // A path that fits is returned unchanged.
        QTest::newRow("fits: unchanged") << "/akten/antwort.xml" << 881 << "/akten/antwort.xml"
                                         << "/akten/antwort.xml";
        // The shortening falls in the folders: the start and the whole file name stay.
        QTest::newRow("long folder: the file name stays whole")
            << Folders + "xjustiz_nachricht.xml" << 881 << "/home/benutzer/"
            << "/xjustiz_nachricht.xml";
        // With the file name itself too long, the folder gives way to an ellipsis and the name
        // keeps its start and its extension.
        QTest::newRow("long file name: its extension stays")
            << "/akten/" + LongName << 300 << "…/aaa"
            << "aaa.xml";
        QTest::newRow("no folder") << LongName << 300 << "aaa"
                                   << "aaa.xml";
    }

    void pathIsShortenedInTheMiddle()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(QString, start);
        QFETCH(QString, end);

        // The path labels' 14-pixel size in the application's font.
        QFont Font = QApplication::font();
        Font.setPixelSize(14);
        const QFontMetrics Metrics(Font);
        const QString Shown = ElidePath(path, Metrics, width);
        QVERIFY2(Metrics.horizontalAdvance(Shown) <= width, qPrintable(Shown));
        QVERIFY2(Shown.startsWith(start) && Shown.endsWith(end), qPrintable(Shown));
        // An ellipsis appears exactly when the path was changed.
        QCOMPARE(Shown.contains(QStringLiteral("…")), Shown != path);
    }

    void pathLabelsShortenAndCarryATooltip()
    {
        const QString Long = QStringLiteral("/home/benutzer/")
            + QStringLiteral("Mandanten und Verfahren/").repeated(12)
            + QStringLiteral("xjustiz_nachricht.xml");
        // A long path for both labels: the input label gets it now, the output label on the press
        // below.
        ChooseFiles(Long, Long);
        // The decision is refused after the output path is stored: nothing is written.
        Reject(-1, QString());
        Form->SelectOutputFileButton->click();
        QCOMPARE(Dialogs->Errors.size(), 1);

        // The window has never been painted: the tooltips follow the texts by themselves.
        for (QLabel* Control : { Form->InputPathLabel, Form->OutputPathLabel }) {
            auto* Label = dynamic_cast<TFittedLabel*>(Control);
            QVERIFY(Label);
            QCOMPARE(Label->text(), Long);
            QVERIFY(!Label->wordWrap());
            const QString Shown = Label->ShownText();
            QVERIFY2(Shown.contains(QStringLiteral("…"))
                    && Shown.endsWith(QStringLiteral("/xjustiz_nachricht.xml")),
                qPrintable(Shown));
            // The shortened path fits the label's width, and one line fits its height.
            QVERIFY(Label->fontMetrics().horizontalAdvance(Shown) <= Label->width());
            QVERIFY(Label->fontMetrics().height() <= Label->height());
            QCOMPARE(Label->toolTip(), Long);
        }

        // A path that fits removes the tooltip again.
        ChooseFiles(QStringLiteral("/akten/eingang.xml"), std::nullopt);
        QVERIFY(Form->InputPathLabel->toolTip().isEmpty());
    }

    // The real dialogs set a wait cursor while busy and remove it afterwards, leaving no override
    // cursor behind.
    void realDialogsShowAWaitCursor()
    {
        TQtEEBDialogs Real;
        QVERIFY(!QGuiApplication::overrideCursor());
        Real.SetBusy(true);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Real.SetBusy(false);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The three kinds of box: question with Yes and No, message and error with OK; only the error
    // has a title.
    void realDialogBoxes_data()
    {
        QTest::addColumn<TBoxKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        // Without a title the title bar shows the application's name, "Zemro eEB".
        QTest::newRow("question") << TBoxKind::Question << QString() << QMessageBox::Question
                                  << (QMessageBox::Yes | QMessageBox::No);
        QTest::newRow("message") << TBoxKind::Message << QString() << QMessageBox::NoIcon
                                 << QMessageBox::StandardButtons(QMessageBox::Ok);
        QTest::newRow("error, titled in German")
            << TBoxKind::Error << QStringLiteral("Fehler") << QMessageBox::Critical
            << QMessageBox::StandardButtons(QMessageBox::Ok);
    }

    void realDialogBoxes()
    {
        QFETCH(TBoxKind, kind);
        QFETCH(QString, title);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QMessageBox::StandardButtons, buttons);
        // A text with markup must be shown as written, since the box uses plain text.
        const auto Box = MakeBox(kind, QStringLiteral("<b>/akten/a.xml</b>"), nullptr);
        QCOMPARE(Box->windowTitle(), title);
        QCOMPARE(Box->icon(), icon);
        QCOMPARE(Box->standardButtons(), buttons);
        QCOMPARE(Box->textFormat(), Qt::PlainText);
        QCOMPARE(Box->text(), QStringLiteral("<b>/akten/a.xml</b>"));
    }

    // Rows are made from the window's own focusable controls, so a new one without an expected
    // name fails here, by its name.
    void screenReaderNamesEveryControl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byLabel"); // said through the label beside it

        const QHash<QString, QPair<QString, bool>> Expected = {
            { "SelectInputFileButton", { "Eingehende Datei auswählen", false } },
            { "SelectOutputFileButton", { "Ausgabedatei auswählen", false } },
            { "ConfirmRadioButton", { "Bestätigen", false } },
            { "RejectRadioButton", { "Ablehnen", false } },
            { "ReasonComboBox", { "Ablehnungsgrund:", true } },
            { "ReasonMemo", { "Begründung der Ablehnung", false } },
            { "DateEdit1", { "Datum:", true } },
            { "DeviatingRecipientCheckBox", { "Abweichender Zustellempfänger", false } },
            { "CreatePdfCheckBox", { "Pdf erzeugen", false } },
        };
        // A row for each control that takes the focus; one missing above fails here by its name.
        TFakeDialogs Fake;
        // A data function runs without init, so a window of its own is built here on a fake of its
        // own.
        const TMainForm Window(Fake);
        for (const QWidget* Control : FocusableControls(Window)) {
            const auto Found = Expected.constFind(Control->objectName());
            QVERIFY2(Found != Expected.cend(),
                qPrintable(QStringLiteral("no name expected for \"%1\" (%2)")
                               .arg(Control->objectName(),
                                   QString::fromLatin1(Control->metaObject()->className()))));
            // The row tag is the object name, which the test function uses to find the control.
            QTest::newRow(qPrintable(Control->objectName())) << Found->first << Found->second;
        }
    }

    void screenReaderNamesEveryControl()
    {
        QFETCH(QString, name);
        QFETCH(bool, byLabel);
        auto* Control = Form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(Control);
        QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Control);
        QVERIFY(Face);
        // Controls named by a label have a label relation; all the others name themselves.
        QCOMPARE(!Face->relations(QAccessible::Label).isEmpty(), byLabel);
        QVERIFY(!SpokenName(Control).isEmpty());
        QCOMPARE(SpokenName(Control), name);
        // No other control sounds alike.
        for (QWidget* Other : FocusableControls(*Form)) {
            if (Other != Control)
                QVERIFY2(SpokenName(Other) != name, qPrintable(Other->objectName()));
        }
    }
};

// QTEST_MAIN, with the private home made before the application reads any settings and
// removed only after the application is gone.
int main(int argc, char* argv[])
{
    // Declared before the application, so the private home exists when the application starts and
    // is removed only after it is destroyed.
    const TPrivateHome Home;
    QApplication App(argc, argv);
    // As QTEST_MAIN sets it: the places and fonts are measured at 96 dpi.
    App.setAttribute(Qt::AA_Use96Dpi, true);
    TMainFormTest Test;
    // Runs every private slot of the test object with the command-line options.
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_mainform.moc"
