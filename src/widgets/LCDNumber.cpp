/*
 * Shows a number as two LCD displays with a point between them and lets each part be edited in
 * place. A double click opens one editor, which grabs the mouse, so that a press outside it closes
 * it too. Finishing an edit lands in onSetIntValue or onSetFloatValue, which update the display,
 * close the editor and emit the combined value. m_openEditor ties this together: it is set on
 * opening and cleared by the first finish, so later finish signals of the same edit do nothing.
 */
#include "widgets/LCDNumber.h"

#include "widgets/TimelineMath.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLCDNumber>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

QFrame* frameDigits(QLCDNumber* lcd)
{
    QWidget* parent = lcd->parentWidget();
    auto* box = new QFrame(parent);
    box->setObjectName(lcd->objectName() + QStringLiteral("Box"));
    box->setFrameStyle(lcd->frameStyle());
    box->setLineWidth(lcd->lineWidth());
    box->setMidLineWidth(lcd->midLineWidth());
    box->setSizePolicy(lcd->sizePolicy());
    box->setMinimumSize(lcd->minimumSize());
    box->setMaximumSize(lcd->maximumSize());
    // replaceWidget hands back the layout item that held the number, and the caller owns it.
    // Deleting it frees the item, not the number. Without a layout the box takes over the number's
    // geometry instead.
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(lcd, box);
    else
        box->setGeometry(lcd->geometry());
    // The box has copied the frame and size limits by now, so they can be cleared here; cleared
    // earlier, the box would copy the cleared ones.
    lcd->setFrameStyle(QFrame::NoFrame);
    lcd->setMinimumSize(0, 0);
    lcd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    lcd->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // fills the box, does not widen it
    auto* layout = new QHBoxLayout(box);
    constexpr int clear = 1;
    layout->setContentsMargins(clear, clear, clear, clear);
    layout->addWidget(lcd);
    // QLCDNumber's digits are two segments high, a segment 5/12 of its height and 5/(6n+1) of its
    // width for n digits: at least as high as the capitals of its font. Thin segments are drawn
    // solid (the filled style's light and dark edges wash a thin one out).
    const int segment = (QFontMetrics(lcd->font()).capHeight() + 1) / 2;
    const int frame = 2 * clear + 2 * box->frameWidth();
    // Adding 4 before dividing by 5 rounds up. With 7 digits, a segment of 4 and a frame of 4, the
    // width is (4 * 43 + 4) / 5 + 4 = 39 and the height (4 * 12 + 4) / 5 + 4 = 14.
    const QSize need((segment * (6 * lcd->digitCount() + 1) + 4) / 5 + frame, (segment * 12 + 4) / 5 + frame);
    box->setMinimumSize(box->minimumSize().expandedTo(need));
    // The maximum grows along with the minimum, otherwise a fixed size smaller than the digits
    // need would leave the minimum above the maximum.
    box->setMaximumSize(box->maximumSize().expandedTo(need));
    lcd->setSegmentStyle(QLCDNumber::Flat);
    if (lcd->isVisibleTo(parent))
        box->show();
    return box;
}

CLDLineEdit::CLDLineEdit(QWidget* parent) : QLineEdit(parent) {}

void CLDLineEdit::mousePressEvent(QMouseEvent* event)
{
    // Only a grabbing editor receives presses from outside its own area. Such a press is used up
    // by closing the editor and does not reach QLineEdit.
    if (QWidget::mouseGrabber() == this) {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        const QRect outline(topLeft, QSize(width() + 1, height() + 1));  // both bounds inside
        if (!outline.contains(event->globalPos())) {
            releaseMouse();
            hide();  // takes the focus away, which finishes the editing
            return;
        }
    }
    QLineEdit::mousePressEvent(event);
}

LCDNumber::LCDNumber(QWidget* parent)
    : QWidget(parent),
      m_whole(new QLCDNumber(kWholeDigits, this)),
      m_hundredths(new QLCDNumber(2, this)),
      m_wholeEditor(new CLDLineEdit(this)),
      m_hundredthsEditor(new CLDLineEdit(this))
{
    // A decimal point between the parts shows them as one number: whole frames and hundredths.
    auto* point = new QLabel(QStringLiteral("."), this);
    point->setObjectName(QStringLiteral("pointLabel"));
    point->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont bold = point->font();
    bold.setBold(true);
    point->setFont(bold);
    const int pointWidth = QFontMetrics(bold).horizontalAdvance(QLatin1Char('.')) + 4;
    point->setFixedWidth(pointWidth);
    // The total is the sum of the three fixed widths set here: 110 for the whole part, 40 for the
    // hundredths, and the point.
    setFixedWidth(150 + pointWidth);
    m_whole->setFixedWidth(110);
    m_hundredths->setFixedWidth(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_whole);
    layout->addWidget(point);
    layout->addWidget(m_hundredths);
    // Both calls must follow the fixed widths and addWidget, because the box copies the size
    // limits and takes the number's place in the layout.
    frameDigits(m_whole);
    frameDigits(m_hundredths);
    m_wholeEditor->hide();
    m_hundredthsEditor->hide();
    connect(m_wholeEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetIntValue);
    connect(m_hundredthsEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetFloatValue);
}

// Changes only the display; LCDvalueChange is left to finished edits.
void LCDNumber::displayTime(float x)
{
    const timeline::DisplayParts p = timeline::displayParts(x);
    m_whole->display(double(p.whole));
    m_hundredths->display(p.hundredths);
}

float LCDNumber::value() const
{
    return float(m_hundredths->value() / 100.0 + m_whole->value());
}

// The box's x is compared because the number's own x() is relative to its box. A double click on
// the point therefore edits the whole part.
void LCDNumber::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Left of the hundredths' box (its frame, the number's parent) is the whole part.
    if (event->x() < m_hundredths->parentWidget()->x())
        openEditor(m_wholeEditor, m_whole->value(), m_hundredthsEditor);
    else
        openEditor(m_hundredthsEditor, m_hundredths->value(), m_wholeEditor);
}

void LCDNumber::openEditor(CLDLineEdit* editor, double shown, CLDLineEdit* other)
{
    {
        // Hiding the other editor can take its focus and so finish its edit. Blocking its signals
        // drops that unfinished text instead of storing it.
        const QSignalBlocker quiet(other);
        other->hide();
    }
    m_openEditor = editor;
    editor->setText(QString::number(shown, 'g', 6));
    editor->show();
    editor->setFocus();
    // The grab sends presses elsewhere in the program to this editor, which is how it notices a
    // press outside. Each finishing slot releases it again.
    editor->grabMouse();
}

void LCDNumber::onSetIntValue()
{
    // editingFinished can arrive twice for one edit, first from Enter and then from the focus lost
    // in hide(). Clearing m_openEditor before hiding makes the second call return here.
    if (m_openEditor != m_wholeEditor)
        return;
    m_openEditor = nullptr;
    double v = m_whole->value();
    bool ok = false;
    long long typed = m_wholeEditor->text().toLongLong(&ok);
    // Text that is no integer counts as 0, while a negative number keeps the value shown: "abc"
    // gives 0, and "-3" leaves 12 at 12.
    if (!ok)
        typed = 0;
    if (typed >= 0)
        v = double(typed);
    m_wholeEditor->setText(QString::number(v, 'g', 6));
    m_whole->display(v);
    m_wholeEditor->hide();
    const float value = float(v + m_hundredths->value() / 100.0);
    m_wholeEditor->releaseMouse();
    // Emitted last, when the display is updated, the editor hidden and the mouse released, so a
    // receiver that reads value() finds the new number.
    emit LCDvalueChange(value);
}

void LCDNumber::onSetFloatValue()
{
    if (m_openEditor != m_hundredthsEditor)
        return;
    m_openEditor = nullptr;
    int h = int(std::trunc(m_hundredths->value()));
    const int typed = timeline::typedHundredths(m_hundredthsEditor->text());
    // A negative result leaves the shown hundredths as they are.
    if (typed >= 0)
        h = typed;
    m_hundredthsEditor->setText(QString::number(h));
    m_hundredths->display(h);
    m_hundredthsEditor->hide();
    // The parts are joined as in value(): 5 hundredths beside a whole part of 12 give 12.05.
    const float value = float(h / 100.0 + std::trunc(m_whole->value()));
    m_hundredthsEditor->releaseMouse();
    emit LCDvalueChange(value);
}
