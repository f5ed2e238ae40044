#include "uEEBControls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace {

const QString Ellipsis = QStringLiteral("…");

// The tooltip carries the whole text exactly while the drawn text is shortened.
void ShowWholeTextAsTip(QWidget* AControl, const QString& AWhole, const QString& AShown)
{
    const QString Tip = AShown == AWhole ? QString() : AWhole;
    if (AControl->toolTip() != Tip)
        AControl->setToolTip(Tip);
}

// AText laid out as a word-wrapping label lays it out (a CR counts as a blank, an LF starts a
// new line) in ASize. A line wider than ASize (one long word) ends in "…"; when the lines
// need more height than ASize has, the last line that still fits takes the rest of the text,
// ending in "…". The result holds its line breaks as LF; it is AText itself when that fits.
QString FitWrapped(const QString& AText, const QFont& AFont, QSize ASize)
{
    QString Text = AText;
    Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QStringList Paragraphs = Text.split(QLatin1Char('\n'));
    const QFontMetricsF Metrics(AFont);

    struct TLine {
        qsizetype Paragraph;
        int Start;
        int Length;
        bool Wide;
    };
    QList<TLine> Lines;
    qreal Bottom = -Metrics.leading();
    bool TooLow = false;
    bool TooNarrow = false;
    for (qsizetype P = 0; P < Paragraphs.size() && !TooLow; ++P) {
        QTextLayout Layout(Paragraphs[P], AFont);
        QTextOption Option;
        Option.setWrapMode(QTextOption::WordWrap);
        Layout.setTextOption(Option);
        Layout.beginLayout();
        for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
            Line.setLineWidth(ASize.width());
            Bottom += Metrics.leading() + Line.height();
            if (Bottom > ASize.height()) {
                TooLow = true;
                break;
            }
            // Blanks at the end of a line take no room, as in the label itself.
            const bool Wide = Line.naturalTextWidth() > ASize.width();
            TooNarrow = TooNarrow || Wide;
            Lines.append({ P, Line.textStart(), Line.textLength(), Wide });
        }
        Layout.endLayout();
    }
    if (!TooLow && !TooNarrow)
        return AText;

    // Even a label lower than one line shows that line.
    if (Lines.isEmpty())
        Lines.append({ 0, 0, static_cast<int>(Paragraphs[0].size()), true });
    const QFontMetrics Elider(AFont);
    QStringList Shown;
    for (const TLine& Line : Lines) {
        const QString Part = Paragraphs[Line.Paragraph].mid(Line.Start, Line.Length);
        Shown.append(Line.Wide ? Elider.elidedText(Part, Qt::ElideRight, ASize.width()) : Part);
    }
    if (TooLow) {
        const TLine& Last = Lines.last();
        QStringList Rest = { Paragraphs[Last.Paragraph].mid(Last.Start) };
        Rest.append(Paragraphs.mid(Last.Paragraph + 1));
        Shown.last()
            = Elider.elidedText(Rest.join(QLatin1Char(' ')), Qt::ElideRight, ASize.width());
    }
    return Shown.join(QLatin1Char('\n'));
}

// The edit field of the date: a click that selects nothing selects the whole date, so what is
// typed next replaces it, wherever the click went.
class TDateLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        QLineEdit::mouseReleaseEvent(AEvent);
        if (AEvent->button() == Qt::LeftButton && !hasSelectedText())
            selectAll();
    }
};

} // namespace

QDate ReadTypedDate(const QString& AText)
{
    static const QRegularExpression Dotted(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    static const QRegularExpression Digits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    for (const QRegularExpression* Form : { &Dotted, &Digits }) {
        const QRegularExpressionMatch Match = Form->match(AText);
        if (Match.hasMatch())
            return { Match.captured(3).toInt(), Match.captured(2).toInt(),
                Match.captured(1).toInt() };
    }
    return {};
}

QString ElidePath(const QString& APath, const QFontMetrics& AMetrics, int AWidth)
{
    if (AMetrics.horizontalAdvance(APath) <= AWidth)
        return APath;
    const qsizetype Slash = APath.lastIndexOf(QLatin1Char('/'));
    const QString Folder = APath.left(Slash + 1);
    const QString Name = APath.mid(Slash + 1);

    // Widths of parts do not add up exactly (kerning), so the room shrinks until the whole fits.
    for (int Room = AWidth - AMetrics.horizontalAdvance(Name);
         !Folder.isEmpty() && Room >= AMetrics.horizontalAdvance(Ellipsis + QLatin1Char('/'));
         --Room) {
        const QString Shown = AMetrics.elidedText(Folder, Qt::ElideMiddle, Room) + Name;
        if (AMetrics.horizontalAdvance(Shown) <= AWidth)
            return Shown;
    }
    const QString Lead = Folder.isEmpty() ? QString() : Ellipsis + QLatin1Char('/');
    return Lead
        + AMetrics.elidedText(Name, Qt::ElideMiddle, AWidth - AMetrics.horizontalAdvance(Lead));
}

TFittedLabel::TFittedLabel(TFit AFit, QWidget* AParent)
    : QLabel(AParent)
    , FFit(AFit)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(AFit == TFit::Wrap);
}

void TFittedLabel::setText(const QString& AText)
{
    QLabel::setText(AText);
    UpdateToolTip();
}

QString TFittedLabel::ShownText() const
{
    const QRect Room = contentsRect();
    if (FFit == TFit::Path)
        return ElidePath(text(), fontMetrics(), Room.width());
    return FitWrapped(text(), font(), Room.size());
}

void TFittedLabel::UpdateToolTip() { ShowWholeTextAsTip(this, text(), ShownText()); }

void TFittedLabel::paintEvent(QPaintEvent* AEvent)
{
    const QString Shown = ShownText();
    if (Shown == text()) {
        QLabel::paintEvent(AEvent);
        return;
    }
    // Drawn as the label draws plain text, with the lines already broken.
    QPainter Painter(this);
    style()->drawItemText(&Painter, contentsRect(),
        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
        isEnabled(), Shown, foregroundRole());
}

void TFittedLabel::resizeEvent(QResizeEvent* AEvent)
{
    QLabel::resizeEvent(AEvent);
    UpdateToolTip();
}

void TFittedLabel::changeEvent(QEvent* AEvent)
{
    QLabel::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange
        || AEvent->type() == QEvent::ContentsRectChange)
        UpdateToolTip();
}

TFittedComboBox::TFittedComboBox(QWidget* AParent)
    : QComboBox(AParent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { UpdateToolTip(); });
}

QRect TFittedComboBox::TextRect() const
{
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    // The style draws the item one pixel in from each side of the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

QString TFittedComboBox::ShownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextRect().width());
}

void TFittedComboBox::UpdateToolTip() { ShowWholeTextAsTip(this, currentText(), ShownText()); }

void TFittedComboBox::paintEvent(QPaintEvent*)
{
    // As QComboBox paints itself, with the shortened item.
    QStylePainter Painter(this);
    Painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    Painter.drawComplexControl(QStyle::CC_ComboBox, Option);
    Option.currentText = ShownText();
    Painter.drawControl(QStyle::CE_ComboBoxLabel, Option);
}

void TFittedComboBox::resizeEvent(QResizeEvent* AEvent)
{
    QComboBox::resizeEvent(AEvent);
    UpdateToolTip();
}

void TFittedComboBox::changeEvent(QEvent* AEvent)
{
    QComboBox::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        UpdateToolTip();
}

TTypedDateEdit::TTypedDateEdit(QWidget* AParent)
    : QDateEdit(AParent)
{
    auto* Edit = new TDateLineEdit(this);
    // Connected before QDateEdit connects its own reading of the text, so a day that has come
    // since the field was last used is taken.
    connect(Edit, &QLineEdit::textChanged, this, [this] { RaiseLatest(); });
    setLineEdit(Edit);
    lineEdit()->setObjectName(QStringLiteral("qt_spinbox_lineedit"));
    // QDateEdit moves the cursor and reinterprets the text on each cursor move, to keep it in
    // its sections; that would undo a date half typed. The input method still hears of moves.
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { updateMicroFocus(); });
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TTypedDateEdit::SetToday(std::function<QDate()> AToday) { FToday = std::move(AToday); }

void TTypedDateEdit::RaiseLatest()
{
    const QDate Today = FToday();
    if (Today > maximumDate())
        setMaximumDate(Today);
}

void TTypedDateEdit::FollowClock()
{
    RaiseLatest();
    const QDate Kept = ReadTypedDate(lineEdit()->text());
    if (InRange(Kept) && Kept != date())
        setDate(Kept);
}

bool TTypedDateEdit::InRange(QDate ADay) const
{
    return ADay.isValid() && ADay >= minimumDate() && ADay <= maximumDate();
}

QString TTypedDateEdit::UnreadText() const
{
    const QString Shown = lineEdit()->text();
    return InRange(ReadTypedDate(Shown)) ? QString() : Shown;
}

QValidator::State TTypedDateEdit::validate(QString& AText, int&) const
{
    if (InRange(ReadTypedDate(AText)))
        return QValidator::Acceptable;
    // Digits and dots may still become a date; any other character is refused as it is typed.
    static const QRegularExpression OnTheWay(QStringLiteral("^[0-9.]{0,10}$"));
    return OnTheWay.match(AText).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

// Nothing is guessed: a text that is no date stays as it is.
void TTypedDateEdit::fixup(QString&) const { }

QDateTime TTypedDateEdit::dateTimeFromText(const QString& AText) const
{
    return ReadTypedDate(AText).startOfDay();
}

void TTypedDateEdit::stepBy(int ASteps)
{
    RaiseLatest();
    setDate(date().addDays(ASteps));
    selectAll();
}

QAbstractSpinBox::StepEnabled TTypedDateEdit::stepEnabled() const
{
    StepEnabled Steps = StepNone;
    if (isReadOnly())
        return Steps;
    if (date() > minimumDate())
        Steps |= StepDownEnabled;
    if (date() < std::max(maximumDate(), FToday()))
        Steps |= StepUpEnabled;
    return Steps;
}

void TTypedDateEdit::keyPressEvent(QKeyEvent* AEvent)
{
    // Past QDateEdit on purpose: it takes a "." for a step to its next section and a digit for
    // an edit of the section at the cursor. Here the keys edit the text as in any text field.
    QAbstractSpinBox::keyPressEvent(AEvent); // NOLINT(bugprone-parent-virtual-call)
}

void TTypedDateEdit::focusInEvent(QFocusEvent* AEvent)
{
    // Past QDateEdit, which would select the day section only; reached with Tab, the whole date
    // is selected.
    RaiseLatest();
    QAbstractSpinBox::focusInEvent(AEvent); // NOLINT(bugprone-parent-virtual-call)
}

void TTypedDateEdit::mousePressEvent(QMouseEvent* AEvent)
{
    // The calendar opens on a press and offers the days up to the latest.
    RaiseLatest();
    QDateEdit::mousePressEvent(AEvent);
}

void TTypedDateEdit::focusOutEvent(QFocusEvent* AEvent)
{
    // Left, QDateEdit puts the date it holds back into the field. A text that is no date stays
    // visible instead, so nobody takes the date shown for the one typed; an emptied field shows
    // its date again.
    const QString Unread = UnreadText();
    QDateEdit::focusOutEvent(AEvent);
    if (!Unread.isEmpty())
        lineEdit()->setText(Unread);
}

bool TTypedDateEdit::focusNextPrevChild(bool ANext)
{
    // Only Tab comes here: it leaves the field at once.
    return QWidget::focusNextPrevChild(ANext); // NOLINT(bugprone-parent-virtual-call)
}
