// Every window the walk reaches fits a small screen: 1280 x 720 (a laptop at scale 1), or at the
// scale factor the run is given (QT_SCALE_FACTOR) the logical size of a 1920 x 1080 screen. A
// window fails when its minimum size with a title bar is larger than the screen, when it is not
// shown whole on the screen, when one of its parts lies outside it, or when it has a Cancel button
// and Escape leaves it open. The main window and views shown full screen are not measured here.
#include "WindowWalk.h"

#include "widgets/WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

namespace {

// Room a window system's title bar takes above a window.
constexpr int TitleBarHeight = 30;

class DialogFit : public WindowWalk
{
protected:
    QStringList faults;
    QObject* placementWatcher = nullptr;

    // The screen the windows must fit, in logical pixels.
    virtual QRect screenArea() const
    {
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        if (scale > 1.0)
            return QRect(0, 0, qRound(1920 / scale), qRound(1080 / scale));
        return QRect(0, 0, 1280, 720);
    }

    void SetUp() override
    {
        WindowWalk::SetUp();
        const QRect area = screenArea();
        placement::setAvailableAreaHook([area](const QScreen*) { return area; });
        placementWatcher = placement::installDialogPlacement(qApp);
    }

    void TearDown() override
    {
        delete placementWatcher;
        placement::setAvailableAreaHook({});
        WindowWalk::TearDown();
    }

    void expectAllFit()
    {
        faults.removeDuplicates();
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " windows do not fit " << text(screenArea()).toStdString()
                                      << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }

    static QString text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    static bool isCancel(const QAbstractButton* button)
    {
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            return false;
        QString t = textfit::drawnText(button->text());
        t.remove(QLatin1Char(' '));
        return button->objectName().contains(QLatin1String("cancel"), Qt::CaseInsensitive) ||
               t == QStringLiteral("取消") || t == QStringLiteral("Cancel") || t == QStringLiteral("キャンセル");
    }

    // The parts of `parent` (not what scroll areas hold) that lie outside the window.
    void checkInside(const QString& where, QWidget* window, QWidget* parent)
    {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow() || !w->isVisible() || w->size().isEmpty())
                continue;
            const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!window->rect().contains(at))
                faults << where + QStringLiteral(": ") + textfit::Checker::name(w) + QStringLiteral(" at ") + text(at) +
                              QStringLiteral(" outside the window ") + text(window->rect());
            if (!qobject_cast<QAbstractScrollArea*>(w))
                checkInside(where, window, w);
        }
    }

    void measure(const QString& where, QWidget* window) override
    {
        // The main window, and a view shown full screen, fill the screen by design.
        if (window == main || (window->windowState() & Qt::WindowFullScreen))
            return;
        if (!window->isVisible()) {
            window->show();
            settle();
        }
        const QRect area = screenArea();
        QSize least = window->minimumSize();
        if (window->layout())
            least = least.expandedTo(window->layout()->totalMinimumSize());
        if (least.width() > area.width() || least.height() + TitleBarHeight > area.height())
            faults << where + QStringLiteral(": minimum %1x%2 (and a title bar) larger than the screen %3x%4")
                                  .arg(least.width()).arg(least.height()).arg(area.width()).arg(area.height());
        // Without a window system frame, the title bar a window system would add is counted.
        QRect outer = window->frameGeometry();
        if (outer == window->geometry())
            outer.setTop(outer.top() - TitleBarHeight);
        if (!area.contains(outer))
            faults << where + QStringLiteral(": at ") + text(outer) +
                          QStringLiteral(", not inside the screen ") + text(area);
        checkInside(where, window, window);

        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        if (std::none_of(buttons.begin(), buttons.end(),
                         [](const QAbstractButton* b) { return b->isVisible() && isCancel(b); }))
            return;
        QPointer<QWidget> alive(window);
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        settle();
        if (alive && alive->isVisible())
            faults << where + QStringLiteral(": Escape leaves it open");
    }
};

TEST_P(DialogFit, EveryWindowFitsASmallScreen)
{
    walk();
    expectAllFit();
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogFit, ::testing::Values(0, 1, 2), languageName);

// The windows with the widest and the tallest pages, on the logical screen of a 1920 x 1080 screen
// at scale factor 2 (registered once more to run at that scale factor): the sensors' magnetic
// calibration, the options and About.
class DialogFitQuarterHD : public DialogFit
{
protected:
    QRect screenArea() const override { return QRect(0, 0, 960, 540); }
};

TEST_P(DialogFitQuarterHD, CalibrationOptionsAndAboutFit)
{
    startWithSuits();
    if (HasFatalFailure())
        return;
    for (QAction* a : {main->form()->nodeCalibrationAction, main->form()->action_Operations, main->form()->action_About})
        run(a->objectName(), [a] { a->trigger(); });
    for (const char* window : {"CalibrationNoticeDialog", "ConfigureDialog", "AboutKinovara"})
        EXPECT_TRUE(measured.contains(QString::fromLatin1(window))) << window << " not reached";
    expectAllFit();
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogFitQuarterHD, ::testing::Values(0, 1, 2), languageName);

}  // namespace
