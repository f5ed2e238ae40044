// Controls of the window that never cut a text off unseen (a text that does not fit its place
// is shortened with "…" and shown whole as the control's tooltip), and the date field that
// takes a date typed the German way.
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

#include <functional>

class QFontMetrics;

// The date a typed text names: day, month and four-digit year with dots ("5.3.2025",
// "05.03.2025") or as eight digits ("05032025"); an invalid QDate for any other text.
QDate ReadTypedDate(const QString& AText);

// APath shortened to AWidth pixels: the folder part loses its middle, so the file name stays
// whole; a file name that is too wide by itself loses its own middle, keeping its extension.
QString ElidePath(const QString& APath, const QFontMetrics& AMetrics, int AWidth);

// A label of plain text. To the rest of the program it is a QLabel: text() is always the
// whole text; only what is drawn is fitted. Set its text through this class (setText), so the
// tooltip follows.
class TFittedLabel final : public QLabel {
public:
    enum class TFit {
        Wrap, // wrapped at the width; a last line that has no room left ends in "…"
        Path, // one line; shortened by ElidePath
    };

    TFittedLabel(TFit AFit, QWidget* AParent);

    void setText(const QString& AText);

    // The text as it is drawn; equal to text() when the whole text fits.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void UpdateToolTip();

    TFit FFit;
};

// A drop-down list whose closed box shows the current item shortened at its end when it is
// wider than the box's text area.
class TFittedComboBox final : public QComboBox {
public:
    explicit TFittedComboBox(QWidget* AParent = nullptr);

    // Where the closed box draws the current item.
    QRect TextRect() const;
    // The current item as it is drawn.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void UpdateToolTip();
};

// A date field that reads what is typed as a whole: "05.03.2025", "5.3.2025" or "05032025".
// Reached with Tab or clicked into, it selects its whole text, so typing replaces it. A text
// that is no date in the field's range stays as typed, also when the field is left, and the
// field keeps the date it held until a date is typed, set, stepped to or picked. Up and Down
// step a day. The latest day it takes follows the clock: whenever the field is about to be
// used, a maximum that today has passed is raised to today.
class TTypedDateEdit final : public QDateEdit {
public:
    explicit TTypedDateEdit(QWidget* AParent = nullptr);

    // Where the field asks for today; QDate::currentDate unless set.
    void SetToday(std::function<QDate()> AToday);
    // Raises the latest day to today, never lowering it, so the date the field holds stays. A
    // text kept because it lay after the latest day is taken once it no longer does.
    void FollowClock();

    // The text the field shows while it is no date in the field's range; empty while the field
    // shows a date it takes.
    QString UnreadText() const;

    void stepBy(int ASteps) override;

protected:
    QValidator::State validate(QString& AText, int& APos) const override;
    void fixup(QString& AText) const override;
    QDateTime dateTimeFromText(const QString& AText) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    bool focusNextPrevChild(bool ANext) override;

private:
    bool InRange(QDate ADay) const;
    void RaiseLatest();

    std::function<QDate()> FToday = [] { return QDate::currentDate(); };
};
