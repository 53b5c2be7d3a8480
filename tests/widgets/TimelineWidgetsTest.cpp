// The position display, the replay offset row, the numeric input dialog and the custom combo box.
#include "widgets/CustomComboBox.h"
#include "widgets/LCDNumber.h"
#include "widgets/ModalRunner.h"
#include "widgets/OffsetSettingControl.h"
#include "widgets/customFrame.h"

#include "ui_OffsetSettingControl.h"

#include <QApplication>

#include "FormChecks.h"
#include <QLCDNumber>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PositionDisplay, ShowsWholeAndHundredths)
{
    LCDNumber lcd;
    struct Row { float x; double whole; double hundredths; };
    // The fraction is truncated, not rounded: 3.05f is stored slightly below 3.05, so its
    // hundredths come to 4.9999… and show as 4. 720000 checks that a long position still has
    // enough digits.
    for (const Row& r : {Row{12.75f, 12, 75}, Row{3.05f, 3, 4}, Row{720000.0f, 720000, 0}}) {
        lcd.displayTime(r.x);
        EXPECT_EQ(lcd.wholePart()->value(), r.whole);
        EXPECT_EQ(lcd.hundredthsPart()->value(), r.hundredths);
        EXPECT_FALSE(lcd.wholePart()->checkOverflow(lcd.wholePart()->value()));
    }
    // 4.25 has an exact binary form, so the value read back owes nothing to rounding.
    lcd.displayTime(4.25f);
    EXPECT_FLOAT_EQ(lcd.value(), 4.25f);
}

void doubleClick(LCDNumber& lcd, int x)
{
    // The event goes straight to the display in its own coordinates, so x alone decides which part
    // is edited. sendEvent returns after handling, so callers can check the editor at once.
    QMouseEvent e(QEvent::MouseButtonDblClick, QPoint(x, 5), lcd.mapToGlobal(QPoint(x, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&lcd, &e);
}

TEST(PositionDisplay, EditingEitherPart)
{
    LCDNumber lcd;
    // Must be shown first: isVisible() is false for a child of a hidden window, whatever the
    // editor's own state.
    lcd.show();
    QSignalSpy changed(&lcd, &LCDNumber::LCDvalueChange);
    lcd.displayTime(12.0f);
    doubleClick(lcd, 100);  // within the whole part's share of the width
    ASSERT_TRUE(lcd.wholeEditor()->isVisible());
    EXPECT_FALSE(lcd.hundredthsEditor()->isVisible());
    EXPECT_EQ(lcd.wholeEditor()->text(), QString("12"));
    lcd.wholeEditor()->setText("-3");
    // Emitted by hand, so the edit ends without a key press or a change of focus.
    emit lcd.wholeEditor()->editingFinished();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(changed.last().at(0).toFloat(), 12.0f);  // negative: unchanged
    EXPECT_FALSE(lcd.wholeEditor()->isVisible());
    // A line edit can finish twice, for instance on Enter and again as it loses focus, so the
    // second signal must not report another change.
    emit lcd.wholeEditor()->editingFinished();  // a closed editor finishes nothing
    EXPECT_EQ(changed.size(), 1);

    doubleClick(lcd, 130);
    ASSERT_TRUE(lcd.hundredthsEditor()->isVisible());
    // A single digit counts as tenths: "7" gives 70 hundredths, and with the whole part kept the
    // value is 12 + 0.70 = 12.7.
    lcd.hundredthsEditor()->setText("7");
    emit lcd.hundredthsEditor()->editingFinished();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FLOAT_EQ(changed.last().at(0).toFloat(), 12.7f);
    EXPECT_EQ(lcd.hundredthsPart()->value(), 70);

    // Editing the whole part keeps the fraction: 9 replaces 4 and .25 stays, giving 9.25.
    lcd.displayTime(4.25f);
    doubleClick(lcd, 10);
    lcd.wholeEditor()->setText("9");
    emit lcd.wholeEditor()->editingFinished();
    EXPECT_FLOAT_EQ(changed.last().at(0).toFloat(), 9.25f);
    // A mouse grab outlives the check that caused it and would draw the mouse events of later
    // tests to this widget.
    QWidget* grabber = QWidget::mouseGrabber();
    if (grabber)
        grabber->releaseMouse();
}

TEST(OffsetRow, SliderChoosesAShareOfTheDuration)
{
    OffsetSettingControl row("/data/takes/walk.raw", 12.5);
    Ui::OffsetSettingControl* f = row.form();
    EXPECT_EQ(f->label_total->text(), QString("12.50"));
    EXPECT_EQ(f->label_offset->text(), QString("0.00"));
    EXPECT_EQ(f->label_fileName->text(), QString("walk.raw"));
    QSignalSpy spy(&row, &OffsetSettingControl::sigChangeOffsetTime);
    // The slider runs in thousandths of the duration: 400 / 1000 * 12.5 = 5.0.
    emit f->horizontalSlider->sliderMoved(400);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.last().at(0).toString(), QString("/data/takes/walk.raw"));
    EXPECT_DOUBLE_EQ(spy.last().at(1).toDouble(), 5.0);
    EXPECT_EQ(f->label_offset->text(), QString("5.00"));
    // Value changes reach the row only while the slider is held down.
    f->horizontalSlider->setValue(1000);
    EXPECT_EQ(spy.size(), 1);
    // The slot is called directly to mark the slider as held. 900 is then reported as 0.9 * 12.5 =
    // 11.25, while the move to 1000 after the release adds no signal.
    row.slotSliderPress();
    f->horizontalSlider->setValue(900);
    row.slotSliderReleased();
    f->horizontalSlider->setValue(1000);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_DOUBLE_EQ(spy.last().at(1).toDouble(), 11.25);
    emit f->horizontalSlider->sliderMoved(1000);
    EXPECT_DOUBLE_EQ(row.offset(), 12.5);

    // With a duration of zero every slider position gives offset 0.
    OffsetSettingControl empty("x.RAW", 0.0);
    emit empty.form()->horizontalSlider->sliderMoved(700);
    EXPECT_DOUBLE_EQ(empty.offset(), 0.0);
}

TEST(NumericInput, ClampsOkAndKeepsTheInitialValueOnCancel)
{
    struct Case { float initial; const char* typed; bool ok; float value; const char* shown; };
    // OK clamps to 10..200: 300 becomes 200 and an empty text becomes 10. An initial value outside
    // that range (0 or 250) opens with an empty field, and Cancel returns the initial value
    // whatever was typed.
    for (const Case& c : {Case{0, "120", true, 120, ""}, Case{120, "300", true, 200, "120"},
                          Case{250, "12", true, 12, ""}, Case{50, "15", false, 50, "50"},
                          Case{0, "", true, 10, ""}}) {
        customFrame f("自定义帧速率：", c.initial);
        EXPECT_EQ(f.windowTitle(), QString("自定义帧速率："));
        QLineEdit* edit = f.findChild<QLineEdit*>("lineEdit");
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QString(c.shown));
        edit->setText(c.typed);
        f.findChild<QPushButton*>(c.ok ? "_confirmBtn" : "_cancleBtn")->click();
        EXPECT_EQ(f.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FLOAT_EQ(f.value(), c.value) << c.typed;
    }
    customFrame f("x", 0);
    QLineEdit* edit = f.findChild<QLineEdit*>("lineEdit");
    edit->setFocus();
    // Key clicks pass through the field's validator, which setText() bypasses. The range is not
    // enforced while typing: 1235 is accepted here, and only OK brings a value down to 200.
    QTest::keyClicks(edit, "0123.5x");  // a leading zero, a dot and letters cannot be typed
    EXPECT_EQ(edit->text(), QString("1235"));
}

TEST(CustomCombo, ReportsPressAndPopupClose)
{
    CustomComboBox box;
    box.addItems({"a", "b"});
    box.show();
    QSignalSpy clicked(&box, &CustomComboBox::Comclicked);
    QSignalSpy hidden(&box, &CustomComboBox::WidgetHide);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    box.hidePopup();
    // At least one, since closing the popup may be reported more than once.
    EXPECT_GE(hidden.size(), 1);
    EXPECT_EQ(box.customValue(), 0.0f);
    EXPECT_EQ(box.lastIndex(), 0);
    box.setCustomValue(20);
    box.setLastIndex(11);
    EXPECT_EQ(box.customValue(), 20.0f);
    EXPECT_EQ(box.lastIndex(), 11);
}

TEST(ModalRunnerHook, RunsTheInstalledRunner)
{
    int seen = 0;
    // The runner takes the place of the dialog's own modal loop, so run() returns its result
    // without waiting for a user.
    ModalRunner::setDialogRunner([&](QDialog& d) {
        ++seen;
        EXPECT_EQ(d.windowTitle(), QString("t"));
        return int(QDialog::Accepted);
    });
    customFrame f("t", 0);
    EXPECT_EQ(ModalRunner::run(f), int(QDialog::Accepted));
    EXPECT_EQ(seen, 1);
    // The runner is static state and its lambda refers to the local counter, so it has to be
    // removed before this test returns.
    ModalRunner::setDialogRunner(nullptr);
}

}  // namespace

TEST(NumericInput, FormShowsItsLabelsRangeAndButtons)
{
    customFrame f("自定义播放速度", 60);
    EXPECT_EQ(f.size(), QSize(358, 119));
    checkForm(f, {{"insertLabel", "自定义播放速度"},
                  {"lineEdit", "60", {}, "border:1px solid rgb(173,173,173)"},
                  {"label", "【10~200】", {-1, 24}},
                  {"_confirmBtn", "确  定", {87, 27}, "border:1px solid rgb(0,120,215)"},
                  {"_cancleBtn", "取  消", {87, 27}}});
    // A language change sets the form's own texts again, replacing the title and label given to
    // the constructor.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&f, &change);
    EXPECT_EQ(f.windowTitle(), QString("设置帧频率"));
    checkForm(f, {{"insertLabel", "帧率："}});
}
