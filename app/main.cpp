#include "main.h"

#include "uEEBControls.h"
#include "uEEBGuard.h"
#include "uEEBStartup.h"
#include "uEEBVersion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include <chrono>

TMainForm* MainForm = nullptr;

namespace {

constexpr int ClientWidth = 932;
constexpr int ClientHeight = 604;

// The places were drawn for these fonts, so every control carries its own, family and size:
// a desktop theme's or the application's font cannot reflow the window. Sizes are given in
// the same device-independent units as places and sizes, so they are pixel sizes; 12 pixels
// is the 9 points of the plain platform's font at 96 dpi. Colours still follow the theme.
enum class TFontKind { Size12, Size14, Bold14 };

void ApplyFont(QWidget* AControl, TFontKind AKind)
{
    const QString Family = QFontDatabase::hasFamily(QString::fromLatin1(WindowFontFamily))
        ? QString::fromLatin1(WindowFontFamily)
        : QApplication::font().family();
    QFont Font(Family);
    Font.setPixelSize(AKind == TFontKind::Size12 ? 12 : 14);
    Font.setWeight(AKind == TFontKind::Bold14 ? QFont::Bold : QFont::Normal);
    Font.setItalic(false);
    AControl->setFont(Font);
}

template <typename TControl>
TControl* Place(QWidget* AParent, const char* AName, TFontKind AFont, QRect AGeometry)
{
    auto* Control = new TControl(AParent);
    Control->setObjectName(QString::fromLatin1(AName));
    Control->setGeometry(AGeometry);
    ApplyFont(Control, AFont);
    return Control;
}

// Plain text, so a path is never taken for HTML; in a wrapping label a CR LF breaks the line.
TFittedLabel* PlaceLabel(QWidget* AParent, const char* AName, TFontKind AFont, const QString& AText,
    QRect AGeometry, TFittedLabel::TFit AFit = TFittedLabel::TFit::Wrap)
{
    auto* Label = new TFittedLabel(AFit, AParent);
    Label->setObjectName(QString::fromLatin1(AName));
    Label->setGeometry(AGeometry);
    ApplyFont(Label, AFont);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label->setText(AText);
    return Label;
}

template <typename TButton>
TButton* PlaceButton(
    QWidget* AParent, const char* AName, TFontKind AFont, const QString& AText, QRect AGeometry)
{
    auto* Button = Place<TButton>(AParent, AName, AFont, AGeometry);
    Button->setText(AText);
    return Button;
}

// Qt lets only the focused button of a radio group take Tab focus; here each radio
// button is its own tab stop, like every other control of the window.
class TTabStopRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void focusInEvent(QFocusEvent* AEvent) override
    {
        QRadioButton::focusInEvent(AEvent);
        for (auto* Button : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            Button->setFocusPolicy(Qt::StrongFocus);
    }
};

const QString InstructionText1 = QStringLiteral(
    "Wenn Sie mit \"Mein Justizpostfach\" arbeiten, über das \"i\" neben der Nachricht die Datei "
    "xjustiz_nachricht.xml herunterladen. \r\n"
    "Anschließend hier einlesen. Speichern Sie die Datei unter einem abweichenden Namen, da "
    "später eine Datei mit gleichem Namen erstellt wird!");
const QString InstructionText2 = QStringLiteral(
    "Sie können als nächstes auswählen, ob Sie den Empfang bestätigen oder aber\r\n"
    "das Empfangsbekenntnis ablehnen.");
const QString InstructionText3 = QStringLiteral(
    "Abschließend erstellen Sie eine Ausgabedatei. Diese muss ebenfalls den Namen "
    "xjustiz_nachricht.xml haben.\r\n"
    "Diese Datei muss dann als einziger Dateianhang in einer Nachricht an das Gericht "
    "geschickt werden.");

const QString AboutText = QString::fromUtf8(ZemroProductName) + QStringLiteral(" Edition\rVersion ")
    + QLatin1String(ZemroVersion);

// Today's local date, read from the clock the way the service reads it.
QDate Today()
{
    const std::chrono::year_month_day Day { std::chrono::floor<std::chrono::days>(
        TEEBCreateOptions::Default().ReceiptDate) };
    return { static_cast<int>(Day.year()), static_cast<int>(static_cast<unsigned>(Day.month())),
        static_cast<int>(static_cast<unsigned>(Day.day())) };
}

// Characters of code 32 or below removed at both ends, as the service trims its values.
QString TrimmedText(const QString& AText)
{
    qsizetype Begin = 0;
    qsizetype End = AText.size();
    while (Begin < End && AText[Begin].unicode() <= 32)
        ++Begin;
    while (End > Begin && AText[End - 1].unicode() <= 32)
        --End;
    return AText.mid(Begin, End - Begin);
}

// The path shown in one of the two path labels; a screen reader says what it is.
void ShowPath(TFittedLabel* ALabel, const QString& APath)
{
    ALabel->setText(APath);
    ALabel->setAccessibleName(
        APath.isEmpty() ? QString() : QStringLiteral("Ausgewählte Datei: ") + APath);
}

// The bytes of a path as the file system names it.
std::string NativePath(const QString& APath) { return QFile::encodeName(APath).toStdString(); }

// Asks before a file is replaced; true only for Yes.
bool MayReplace(IEEBDialogs& ADialogs, const QString& AQuestion, const QString& AFileName)
{
    return !QFileInfo(AFileName).isFile() || ADialogs.AskYesNo(AQuestion);
}

// The wait cursor for one piece of work; it ends however the work ends.
class TBusyScope {
public:
    explicit TBusyScope(IEEBDialogs& ADialogs)
        : FDialogs(ADialogs)
    {
        FDialogs.SetBusy(true);
    }
    ~TBusyScope() { FDialogs.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    IEEBDialogs& FDialogs;
};

// The receipt date the field shows. A text in it that is no date the field takes is refused by
// its name, never swapped for the date the field held before.
QDate ShownReceiptDate(TTypedDateEdit& AField)
{
    AField.FollowClock();
    const QString Typed = AField.UnreadText();
    if (Typed.isEmpty())
        return AField.date();
    const QDate Day = ReadTypedDate(Typed);
    const auto German = [](QDate ADay) { return ADay.toString(QStringLiteral("dd.MM.yyyy")); };
    QString Refusal;
    if (!Day.isValid())
        Refusal = QStringLiteral("Das Datum „%1“ ist kein gültiges Datum. Bitte geben Sie das "
                                 "Empfangsdatum als TT.MM.JJJJ ein.")
                      .arg(Typed);
    else if (Day > AField.maximumDate())
        Refusal = QStringLiteral("Das Empfangsdatum %1 liegt in der Zukunft.").arg(German(Day));
    else
        Refusal = QStringLiteral("Das Empfangsdatum %1 liegt vor dem %2.")
                      .arg(German(Day), German(AField.minimumDate()));
    throw Exception(Refusal.toStdString());
}

// The memo's lines joined by line feeds. toPlainText() would also turn no-break spaces
// into blanks, which changes the text and what counts as blank.
QString MemoText(const QPlainTextEdit& AMemo)
{
    QString Text = AMemo.document()->toRawText();
    Text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    Text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return Text;
}

} // namespace

QString ChangeExtensionToPdf(const QString& AFileName)
{
    for (qsizetype I = AFileName.size() - 1; I >= 0 && AFileName[I] != QLatin1Char('/'); --I) {
        if (AFileName[I] == QLatin1Char('.'))
            return AFileName.left(I) + QStringLiteral(".pdf");
    }
    return AFileName + QStringLiteral(".pdf");
}

TMainForm::TMainForm(IEEBDialogs& ADialogs, QWidget* AParent)
    : QMainWindow(AParent)
    , FDialogs(ADialogs)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(ZemroCaption));
    CreateControls();
    CreateMenus();
    SetTabOrder();
    ConnectHandlers();
    RunGuarded(FDialogs, [this] { FormCreate(); });
    // The work starts with step 1; the tab order itself starts elsewhere.
    SelectInputFileButton->setFocus(Qt::OtherFocusReason);

    // The menu bar sits above the client area unless the platform shows it natively.
    const int MenuHeight = MainMenu1->isNativeMenuBar() ? 0 : MainMenu1->sizeHint().height();
    resize(ClientWidth, ClientHeight + MenuHeight);
}

void TMainForm::CreateControls()
{
    // Fixed places, no layout: the controls keep place and size when the window is resized.
    auto* Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(Client);

    using enum TFontKind;
    Label1 = PlaceLabel(Client, "Label1", Size14, InstructionText1, { 24, 65, 881, 63 });
    Label2 = PlaceLabel(Client, "Label2", Bold14,
        QStringLiteral("1. Eingehende xJustiz Datei auswählen:"), { 24, 31, 593, 26 });
    Label3 = PlaceLabel(
        Client, "Label3", Size12, QStringLiteral("Ausgewählte Datei:"), { 24, 152, 120, 17 });
    InputPathLabel = PlaceLabel(Client, "InputPathLabel", Size14, QString(), { 24, 177, 881, 38 },
        TFittedLabel::TFit::Path);
    SelectInputFileButton = PlaceButton<QPushButton>(Client, "SelectInputFileButton", Size12,
        QStringLiteral("Datei auswählen"), { 776, 136, 129, 33 });
    // Both buttons read "Datei auswählen"; a screen reader tells them apart.
    SelectInputFileButton->setAccessibleName(QStringLiteral("Eingehende Datei auswählen"));
    Label5 = PlaceLabel(Client, "Label5", Bold14, QStringLiteral("2. Vorgehensweise auswählen:"),
        { 24, 223, 545, 26 });
    Label6 = PlaceLabel(Client, "Label6", Size14, InstructionText2, { 24, 257, 497, 49 });
    ConfirmRadioButton = PlaceButton<TTabStopRadioButton>(
        Client, "ConfirmRadioButton", Size14, QStringLiteral("Bestätigen"), { 24, 344, 97, 19 });
    ConfirmRadioButton->setChecked(true);
    RejectRadioButton = PlaceButton<TTabStopRadioButton>(
        Client, "RejectRadioButton", Size14, QStringLiteral("Ablehnen"), { 144, 344, 97, 19 });

    ReasonComboBox
        = Place<TFittedComboBox>(Client, "ReasonComboBox", Size12, { 144, 371, 313, 22 });
    ReasonComboBox->addItems({
        QStringLiteral("Zustellungsempfänger nicht am Verfahren beteiligt"),
        QStringLiteral("Inhalt der Sendung unklar oder unvollständig"),
        QStringLiteral("Zertifikatsprüfung fehlgeschlagen"),
    });

    ReasonMemo = Place<QPlainTextEdit>(Client, "ReasonMemo", Size12, { 608, 232, 297, 131 });
    // Tab moves on to the date, as everywhere else in the window.
    ReasonMemo->setTabChangesFocus(true);
    // No label stands beside it: the empty box says what it is for.
    ReasonMemo->setAccessibleName(QStringLiteral("Begründung der Ablehnung"));
    ReasonMemo->setPlaceholderText(ReasonMemo->accessibleName());

    Label7 = PlaceLabel(Client, "Label7", Bold14, QStringLiteral("3. Ausgabedatei erstellen"),
        { 24, 415, 545, 26 });
    Label8 = PlaceLabel(Client, "Label8", Size14, InstructionText3, { 24, 465, 881, 49 });
    Label9 = PlaceLabel(
        Client, "Label9", Size12, QStringLiteral("Ausgewählte Datei:"), { 24, 536, 120, 17 });
    OutputPathLabel = PlaceLabel(Client, "OutputPathLabel", Size14, QString(), { 24, 561, 881, 17 },
        TFittedLabel::TFit::Path);
    SelectOutputFileButton = PlaceButton<QPushButton>(Client, "SelectOutputFileButton", Size12,
        QStringLiteral("Datei auswählen"), { 776, 513, 129, 33 });
    SelectOutputFileButton->setAccessibleName(QStringLiteral("Ausgabedatei auswählen"));

    DateEdit1 = Place<TTypedDateEdit>(Client, "DateEdit1", Size12, { 608, 371, 100, 22 });
    DateEdit1->setCalendarPopup(true);
    // The field's today is the program's, the one the service checks the date against.
    DateEdit1->SetToday(Today);
    // German day order; fits the field in every locale.
    DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));

    Label4 = PlaceLabel(Client, "Label4", Size12, QStringLiteral("Datum:"), { 543, 376, 57, 17 });
    Label10 = PlaceLabel(
        Client, "Label10", Size12, QStringLiteral("Ablehnungsgrund:"), { 23, 376, 113, 17 });
    // The texts beside them name the two fields to a screen reader.
    Label4->setBuddy(DateEdit1);
    Label10->setBuddy(ReasonComboBox);
    DeviatingRecipientCheckBox = PlaceButton<QCheckBox>(Client, "DeviatingRecipientCheckBox",
        Size12, QStringLiteral("Abweichender Zustellempfänger"), { 255, 344, 217, 19 });
    CreatePdfCheckBox = PlaceButton<QCheckBox>(
        Client, "CreatePdfCheckBox", Size12, QStringLiteral("Pdf erzeugen"), { 480, 344, 120, 19 });
    CreatePdfCheckBox->setChecked(true);
}

void TMainForm::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    MenuItem1 = MainMenu1->addMenu(QStringLiteral("&Datei"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem4 = MenuItem1->addAction(QStringLiteral("&Beenden"));
    MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
    // macOS shows it as the quit entry of the application menu.
    MenuItem4->setMenuRole(QAction::QuitRole);

    MenuItem3 = MainMenu1->addMenu(QStringLiteral("&Hilfe"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem5 = MenuItem3->addAction(QStringLiteral("&Webseite"));
    MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
    MenuItem6 = MenuItem3->addAction(QStringLiteral("&Über"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    // Both stay under "Hilfe"; macOS must not move them by their text.
    MenuItem5->setMenuRole(QAction::NoRole);
    MenuItem6->setMenuRole(QAction::NoRole);
}

void TMainForm::SetTabOrder()
{
    QWidget* const Order[] = { SelectOutputFileButton, SelectInputFileButton, RejectRadioButton,
        ConfirmRadioButton, ReasonComboBox, ReasonMemo, DateEdit1, DeviatingRecipientCheckBox,
        CreatePdfCheckBox };
    for (std::size_t I = 1; I < std::size(Order); ++I)
        setTabOrder(Order[I - 1], Order[I]);
}

template <typename TSender, typename TSignal>
void TMainForm::Bind(TSender* ASender, TSignal ASignal, void (TMainForm::*AHandler)())
{
    connect(ASender, ASignal, this,
        [this, AHandler] { RunGuarded(FDialogs, [this, AHandler] { (this->*AHandler)(); }); });
}

void TMainForm::ConnectHandlers()
{
    Bind(ConfirmRadioButton, &QRadioButton::toggled, &TMainForm::ConfirmRadioButtonChange);
    Bind(RejectRadioButton, &QRadioButton::toggled, &TMainForm::RejectRadioButtonChange);
    Bind(SelectInputFileButton, &QPushButton::clicked, &TMainForm::SelectInputFileButtonClick);
    Bind(SelectOutputFileButton, &QPushButton::clicked, &TMainForm::SelectOutputFileButtonClick);
    Bind(MenuItem4, &QAction::triggered, &TMainForm::MenuItem4Click);
    Bind(MenuItem5, &QAction::triggered, &TMainForm::MenuItem5Click);
    Bind(MenuItem6, &QAction::triggered, &TMainForm::MenuItem6Click);
}

void TMainForm::FormCreate()
{
    // A receipt cannot lie in the future; the field raises this day as the clock goes on.
    DateEdit1->setMaximumDate(Today());
    DateEdit1->setDate(Today());
    ShowPath(InputPathLabel, QString());
    ShowPath(OutputPathLabel, QString());
    ReasonComboBox->setCurrentIndex(0);
    ReasonMemo->clear();
    UpdateDecisionControls();
}

void TMainForm::ConfirmRadioButtonChange() { UpdateDecisionControls(); }

void TMainForm::RejectRadioButtonChange() { UpdateDecisionControls(); }

void TMainForm::UpdateDecisionControls()
{
    const bool Rejecting = RejectRadioButton->isChecked();
    ReasonComboBox->setEnabled(Rejecting);
    ReasonMemo->setEnabled(Rejecting);
}

void TMainForm::SelectInputFileButtonClick()
{
    const auto Chosen = FDialogs.OpenFile(QStringLiteral("Eingehende xJustiz-Datei auswählen"),
        { QStringLiteral("XML-Dateien (*.xml)"), QStringLiteral("Alle Dateien (*)") });
    if (!Chosen)
        return;
    FInputFile = *Chosen;
    ShowPath(InputPathLabel, FInputFile);
}

void TMainForm::SelectOutputFileButtonClick()
{
    if (TrimmedText(FInputFile).isEmpty())
        throw Exception("Bitte zuerst die eingehende xJustiz-Datei auswählen.");

    const auto Chosen = FDialogs.SaveFile(QStringLiteral("Rücklaufendes eEB speichern"),
        { QStringLiteral("XJustiz-Nachricht (xjustiz_nachricht.xml)"),
            QStringLiteral("XML-Dateien (*.xml)") },
        QStringLiteral("xjustiz_nachricht.xml"));
    if (!Chosen)
        return;
    if (!MayReplace(FDialogs,
            QStringLiteral("Die Datei existiert bereits.\n\nSoll sie überschrieben werden?"),
            *Chosen))
        return;
    // The PDF beside the answer is replaced as well; asked here, while nothing has changed yet.
    if (CreatePdfCheckBox->isChecked()) {
        const QString Pdf = ChangeExtensionToPdf(*Chosen);
        const QString PdfName = QFileInfo(Pdf).fileName();
        if (!MayReplace(FDialogs,
                QStringLiteral(
                    "Die Datei „%1“ existiert bereits.\n\nSoll sie überschrieben werden?")
                    .arg(PdfName),
                Pdf)) {
            // The user agreed to save the answer; silence would pass for success.
            FDialogs.ShowMessage(
                QStringLiteral("Es wurde nichts gespeichert: Das vorhandene PDF „%1“ bleibt "
                               "erhalten.\n\nBitte wählen Sie einen anderen Dateinamen oder "
                               "entfernen Sie das Häkchen bei „Pdf erzeugen“.")
                    .arg(PdfName));
            return;
        }
    }

    // Stored and shown before the decision is checked, so a refusal still shows the path.
    FOutputXmlFile = *Chosen;
    ShowPath(OutputPathLabel, FOutputXmlFile);

    const TEEBCreateOptions Options = BuildOptionsFromUi();
    const QString PdfFile = ChangeExtensionToPdf(FOutputXmlFile);
    {
        const TBusyScope Busy(FDialogs);
        TEEBService::CreateResponseFile(
            NativePath(FInputFile), NativePath(FOutputXmlFile), NativePath(PdfFile), Options);
    }

    if (FDialogs.AskYesNo(QStringLiteral("Das elektronische Empfangsbekenntnis wurde erstellt.\n\n"
                                         "Soll der Zielordner geöffnet werden?")))
        OpenFolderInFileManager(
            FOutputXmlFile.left(FOutputXmlFile.lastIndexOf(QLatin1Char('/')) + 1));
}

TEEBCreateOptions TMainForm::BuildOptionsFromUi() const
{
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.Accepted = ConfirmRadioButton->isChecked();
    const QDate Day = ShownReceiptDate(*DateEdit1);
    Options.ReceiptDate
        = std::chrono::local_days { std::chrono::year { Day.year() } / Day.month() / Day.day() };
    Options.RejectionText = TrimmedText(MemoText(*ReasonMemo)).toStdString();
    Options.DeviatingRecipient = DeviatingRecipientCheckBox->isChecked();
    Options.CreatePdf = CreatePdfCheckBox->isChecked();
    if (Options.Accepted)
        return Options;

    switch (ReasonComboBox->currentIndex()) {
    case 0: Options.RejectionCode = "1"; break;
    case 1: Options.RejectionCode = "2"; break;
    case 2: Options.RejectionCode = "3"; break;
    default: throw Exception("Bitte wählen Sie einen Ablehnungsgrund aus.");
    }
    return Options;
}

void TMainForm::OpenFolderInFileManager(const QString& APath)
{
    if (!QFileInfo(APath).isDir())
        return;
    FDialogs.OpenFolder(APath);
}

void TMainForm::MenuItem4Click() { close(); }

void TMainForm::MenuItem5Click() { OpenWebsite(QString::fromLatin1(MakerWebsiteUrl)); }

void TMainForm::OpenWebsite(const QString& AUrl) { FDialogs.OpenUrl(AUrl); }

void TMainForm::MenuItem6Click() { FDialogs.ShowMessage(AboutText); }
