// The window's smaller parts: command line, quit steps, status bar texts.
#include "core/GlobalContext.h"
#include "shell/QuitSequence.h"
#include "shell/ShellOptions.h"
#include "shell/StatusBarWidget.h"

#include "shell/systeminfodialog.h"

#include "ui_StatusBarWidget.h"
#include "ui_systeminfodialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRegularExpression>
#include <QClipboard>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include "FormChecks.h"

// Each row goes through parseShellOptions on its own. An accepted row must give the listed values,
// while a rejected row only has to give an error text, so its other columns are fillers.
TEST(ShellOptions, ArgumentsTable)
{
    // A quitAfter of -1 stands for no quit time given, which keeps it apart from 0, a time the
    // parser accepts. A suits value of 0 means that no router suits were asked for.
    struct Case
    {
        QStringList args;
        bool ok;
        int suits;
        int quitAfter;
        QString take;
        QString capture;
    };
    // The program's own name is skipped only in its exact spelling: "SimpleExe" leaves the take
    // empty, while "simpleexe" is taken as a take path. Of two plain arguments the first wins. A
    // bare --simulate means 2 suits and takes no number, so "2" after it is refused although
    // "take.RAW" is accepted. The refused values 0 and 65 for suits, and 0 and 17 for USB suits,
    // lie outside the accepted ranges.
    const Case cases[] = {
        {{}, true, 0, -1, "", ""},
        {{"SimpleExe"}, true, 0, -1, "", ""},
        {{"simpleexe"}, true, 0, -1, "simpleexe", ""},
        {{"a.raw", "b.raw"}, true, 0, -1, "a.raw", ""},
        {{"--simulate"}, true, 2, -1, "", ""},
        {{"--simulate", "2"}, false, 0, -1, "", ""},
        {{"--simulate", "take.RAW"}, true, 2, -1, "take.RAW", ""},
        {{"--help"}, true, 0, -1, "", ""},
        {{"--simulate-suits", "5", "take.RAW"}, true, 5, -1, "take.RAW", ""},
        {{"--simulate", "--quit-after-ms", "0"}, true, 2, 0, "", ""},
        {{"--replay-capture", "x.pcap"}, true, 0, -1, "", "x.pcap"},
        {{"--simulate-suits", "0"}, false, 0, -1, "", ""},
        {{"--simulate-suits", "65"}, false, 0, -1, "", ""},
        {{"--simulate-suits"}, false, 0, -1, "", ""},
        {{"--quit-after-ms", "-3"}, false, 0, -1, "", ""},
        {{"--replay-capture"}, false, 0, -1, "", ""},
        {{"--bogus"}, false, 0, -1, "", ""},
        {{"--tracker-source", "bogus"}, false, 0, -1, "", ""},
        {{"--tracker-source", "Network", "t.raw"}, true, 0, -1, "t.raw", ""},
        {{"--simulate-usb", "0"}, false, 0, -1, "", ""},
        {{"--simulate-usb", "17"}, false, 0, -1, "", ""},
        {{"--simulate-usb-churn", "5"}, false, 0, -1, "", ""},
        {{"--simulate-usb", "2", "--simulate-usb-churn", "250", "t.raw"}, true, 0, -1, "t.raw", ""},
    };
    for (const Case& c : cases) {
        // Fresh options for every row, so a value parsed for one row cannot satisfy the next.
        ShellOptions options;
        QString error;
        const bool ok = parseShellOptions(c.args, options, &error);
        const std::string label = c.args.join(' ').toStdString();
        // A wrong verdict ends the whole test, because the checks below make sense only when the
        // parser and the table agree on it.
        ASSERT_EQ(ok, c.ok) << label;
        if (!ok) {
            EXPECT_FALSE(error.isEmpty()) << label;
            continue;
        }
        EXPECT_EQ(options.simulatedSuits, c.suits) << label;
        EXPECT_EQ(options.quitAfterMs, c.quitAfter) << label;
        EXPECT_EQ(options.takePath, c.take) << label;
        EXPECT_EQ(options.captureFile, c.capture) << label;
    }
    // The table has no columns for the USB figures, so they are checked here. The call also leaves
    // out the error argument, which is optional. In the table the same options leave
    // simulatedSuits at 0: USB suits are counted apart from the others.
    ShellOptions usb;
    ASSERT_TRUE(parseShellOptions({"--simulate-usb", "2", "--simulate-usb-churn", "250"}, usb));
    EXPECT_EQ(usb.simulatedUsbSuits, 2);
    EXPECT_EQ(usb.simulatedUsbChurnMs, 250);
}

// --help and --version ask for a text instead of a window; the usage names every option; a number
// after --simulate points to the option that takes one.
TEST(ShellOptions, HelpVersionAndTheSuitCountHint)
{
    ShellOptions help, version, plain;
    ASSERT_TRUE(parseShellOptions({"--help"}, help));
    // Asking for the version is no error beside another option; the flag is simply set as well.
    ASSERT_TRUE(parseShellOptions({"--simulate", "--version"}, version));
    ASSERT_TRUE(parseShellOptions({"--simulate"}, plain));
    EXPECT_TRUE(help.showHelp);
    EXPECT_FALSE(help.showVersion);
    EXPECT_TRUE(version.showVersion);
    EXPECT_FALSE(plain.showHelp || plain.showVersion);
    EXPECT_TRUE(shellUsage().startsWith(shellUsageLine()));
    // The space after "--simulate " matters: without it the longer --simulate-suits would satisfy
    // the check even if the plain option were absent from the usage.
    for (const char* option : {"--simulate ", "--simulate-suits N", "--simulate-usb N", "--simulate-usb-churn MS",
                               "--replay-capture FILE", "--tracker-source S", "--quit-after-ms N",
                               "--check-environment", "--check-firmware FILE", "--help", "--version"})
        EXPECT_TRUE(shellUsage().contains(QLatin1String(option))) << option;
    ShellOptions numbered;
    QString error;
    // The refused number comes back inside the suggested option, so "--simulate 2" is answered
    // with "--simulate-suits 2".
    EXPECT_FALSE(parseShellOptions({"--simulate", "2"}, numbered, &error));
    EXPECT_TRUE(error.contains("--simulate-suits 2")) << error.toStdString();
}

TEST(QuitSequence, StepsRunOnceInOrderAndLogged)
{
    QuitSequence quit;
    QStringList log, ran;
    quit.setLogger([&log](const QString& line) { log << line; });
    quit.add("a", [&] { ran << "a"; });
    quit.add("c", [&] { ran << "c"; });
    // Added last but placed ahead of "c", so the order becomes a, b, c.
    quit.insertBefore("c", "b", [&] { ran << "b"; });
    // An unknown anchor does not lose the step: it goes to the end, after "c".
    quit.insertBefore("missing", "d", [&] { ran << "d"; });
    EXPECT_EQ(quit.stepNames(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(quit.run());
    // The second run reports success again but repeats no step and logs nothing, which the two
    // lists below prove by holding each name once.
    EXPECT_TRUE(quit.run());
    EXPECT_EQ(ran, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(log, (QStringList{"quit: a", "quit: b", "quit: c", "quit: d"}));
}

TEST(QuitSequence, AThreadThatWillNotStopIsReported)
{
    // The thread reads this flag by reference, so it must outlive the thread; the wait at the end
    // of the test sees to that.
    std::atomic<bool> release{false};
    // The loop looks at nothing but the flag, so a request to quit the thread has no effect and
    // the 50 ms wait below is bound to run out.
    QThread* stuck = QThread::create([&release] {
        while (!release.load())
            QThread::msleep(5);
    });
    stuck->start();
    QuitSequence quit;
    QStringList log;
    quit.setLogger([&log](const QString& line) { log << line; });
    // The wait is made inside a step, as a real quit step would do it. Its timeout makes run()
    // return false and puts the given name, "worker", in stalled(); the step's own name, "stuck",
    // is not used there.
    quit.add("stuck", [&] { quit.waitForThread(*stuck, "worker", 50); });
    EXPECT_FALSE(quit.run());
    EXPECT_EQ(quit.stalled(), QStringList{"worker"});
    EXPECT_TRUE(log.last().contains("worker did not stop")) << log.last().toStdString();
    // The order matters: the flag lets the loop end, wait() returns once the thread has finished,
    // and only then may the QThread be deleted, since Qt aborts the program when a running one is
    // destroyed.
    release = true;
    stuck->wait();
    delete stuck;
}

TEST(StatusBar, CounterTextTable)
{
    struct Case
    {
        float rate, ms;
        int64_t total, timeout;
        int refresh;
        const char* text;
    };
    // The solve rate is written with up to six significant digits and the frame time with up to
    // four, without trailing zeros: 1234567 becomes 1.23457e+06, 1.23456 becomes 1.235 and 12346
    // becomes 1.235e+04. The frame totals are integers and are written in full.
    const Case cases[] = {
        {100.0f, 0.0f, 0, 0, 0, "|当前解算速率：100Hz|帧计算:0毫秒|总帧数:0|超时帧数:0|3D刷新频率：0Hz|"},
        {99.5f, 1.23456f, 123456, 7, 60,
         "|当前解算速率：99.5Hz|帧计算:1.235毫秒|总帧数:123456|超时帧数:7|3D刷新频率：60Hz|"},
        {1234567.0f, 12346.0f, 1, 2, 250,
         "|当前解算速率：1.23457e+06Hz|帧计算:1.235e+04毫秒|总帧数:1|超时帧数:2|3D刷新频率：250Hz|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusBarWidget::counterText(c.rate, c.ms, c.total, c.timeout, c.refresh), QString::fromUtf8(c.text));
}

// The counters' figures grow as the session runs and the machine gets busy: the bar keeps one least
// width, so the window's width does not follow them.
TEST(StatusBar, KeepsOneWidthWhateverTheFigures)
{
    // The context is shared by the whole test program, so it is released at the end only if this
    // test was the one that created it.
    const bool existed = GlobalContext::existingInstance() != nullptr;
    GlobalContext* context = GlobalContext::instance();
    StatusBarWidget bar;
    // The width is measured after a first update, so that both measurements are taken with counter
    // text in place.
    bar.slotUpdateCount();
    const int before = bar.minimumSizeHint().width();
    for (int i = 0; i < 120000; ++i)
        context->addTotalFrame(7);
    for (int i = 0; i < 20000; ++i)
        context->addTimeoutFrame(7);
    context->set3DRefreshRate(144);
    context->setSolveTimeMs(7, 12.34f);
    bar.slotUpdateCount();
    // Proves that the longer figures reached the button; with the text unchanged, the equal widths
    // below would prove nothing. The bar has never been shown here and still takes the update.
    EXPECT_TRUE(bar.form()->PB_currentProcMs_t->text().contains(QStringLiteral("120000")));
    EXPECT_EQ(bar.minimumSizeHint().width(), before);
    if (!existed)
        GlobalContext::release();
}

// While its window is not on screen the counters keep their text (a new one would only lay the
// hidden window out again); the first update after it is shown again brings them up to date.
TEST(StatusBar, CountersWaitWhileTheWindowIsNotOnScreen)
{
    const bool existed = GlobalContext::existingInstance() != nullptr;
    GlobalContext* context = GlobalContext::instance();
    StatusBarWidget bar;
    bar.show();
    // The counters follow only while the window is exposed, and show() alone does not guarantee
    // that yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QPushButton* counters = bar.form()->PB_currentProcMs_t;
    context->set3DRefreshRate(61);
    bar.slotUpdateCount();
    EXPECT_TRUE(counters->text().contains(QStringLiteral("61Hz"))) << counters->text().toStdString();

    bar.hide();
    // Lets the hiding take effect before the exposure is checked.
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar.windowHandle()->isExposed());
    // A value different from 61, so an update that slipped through while hidden would show in the
    // text.
    context->set3DRefreshRate(0);
    bar.slotUpdateCount();
    EXPECT_TRUE(counters->text().contains(QStringLiteral("61Hz"))) << "not on screen: left alone";

    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.slotUpdateCount();
    // The label and the closing bar belong to the expected text, because a bare "0Hz" would also
    // be found in a rate such as 60Hz.
    EXPECT_TRUE(counters->text().contains(QStringLiteral("|3D刷新频率：0Hz|"))) << counters->text().toStdString();
    if (!existed)
        GlobalContext::release();
}

TEST(StatusBar, DeviceIndicatorsAndMessages)
{
    StatusBarWidget bar;
    Ui::StatusBarWidget* ui = bar.form();
    EXPECT_EQ(ui->MsgLable->text(), QString::fromUtf8("就绪"));
    bar.onStatusMsgChanged("saving");
    EXPECT_EQ(ui->MsgLable->text(), QStringLiteral("saving"));
    // An empty message clears the label; the initial ready text does not come back.
    bar.onStatusMsgChanged(QString());
    EXPECT_TRUE(ui->MsgLable->text().isEmpty());

    // The first figure goes to the router indicator and the last to the unpaired sensors. The
    // charger indicator stays hidden although none of the figures is 0.
    bar.slotDeviceCount(2, 1, 9, 3);
    EXPECT_TRUE(ui->QCB_routerStatus->isChecked());
    EXPECT_EQ(ui->QCB_routerStatus->text(), QStringLiteral("2"));
    EXPECT_FALSE(ui->QCB_unpairSensor->isHidden());
    EXPECT_EQ(ui->QCB_unpairSensor->text(), QStringLiteral("3"));
    EXPECT_TRUE(ui->QCB_chargerStatus->isHidden());
    // At zero the two indicators differ: the unpaired one is hidden, while the router one is only
    // unchecked.
    bar.slotDeviceCount(0, 0, 0, 0);
    EXPECT_TRUE(ui->QCB_unpairSensor->isHidden());
    EXPECT_FALSE(ui->QCB_routerStatus->isChecked());

    // Without routers found by discovery the router indicator reads 0 again.
    bar.slotDeviceCount(4, 0, 0, 0);
    // The tracker figure is not passed in but fetched through this callback when the search result
    // is handled.
    bar.setTrackerCounter([] { return 2; });
    bar.onUpdateSearchedKD3440();
    EXPECT_EQ(ui->QCB_routerStatus->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui->QCB_routerStatus->isChecked());
    EXPECT_EQ(ui->QCB_trackerStatus->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui->QCB_trackerStatus->isChecked());
}

TEST(StatusBar, AMessageIsReadInTheRoomTheIndicatorsLeave)
{
    StatusBarWidget bar;
    const QString message = QString::fromUtf8("已导出到 ./ExportAnimation/20261216_184512_Actor SN-1403013E.bvh");
    // The least width already covers the indicators and counters, so adding the message's own
    // width plus 40 pixels leaves room to show it unshortened.
    QLabel* label = bar.form()->MsgLable;
    // Room for the indicators and the counters' reserved width, and the message beside them.
    bar.resize(bar.minimumSizeHint().width() + label->fontMetrics().horizontalAdvance(message) + 40, 22);
    bar.show();
    bar.onStatusMsgChanged(message);
    EXPECT_GT(label->width(), label->fontMetrics().horizontalAdvance(message));
    EXPECT_EQ(label->text(), message);
    // Too narrow for the whole of it: a shortened text, never an empty one.
    bar.resize(bar.minimumSizeHint().width() + 120, 22);
    // Lets pending layout and resize events run before the shortened text is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->text().startsWith(QString::fromUtf8("已导出到"))) << label->text().toStdString();
}

TEST(StatusBar, IndicatorsShowTheirPicturesAtTheirSizes)
{
    StatusBarWidget bar;
    // Equal least and greatest heights fix the bar at 22 pixels.
    EXPECT_EQ(bar.minimumHeight(), 22);
    EXPECT_EQ(bar.maximumHeight(), 22);
    checkForm(bar, {{"MsgLable", "就绪"},
                    {"CK_leftGlove", "tip:Left Data Glove", {-1, 24}, "url(:/images/leftHandOnline24px)"},
                    {"CK_rightGlove", "tip:Right Data Glove", {-1, 24}, "url(:/images/rightHandOffline24px)"},
                    {"QCB_chargerStatus", "", {-1, 22}, "background-color:rgb(0,64,115);border-radius:3px;"},
                    {"QCB_routerStatus", "tip:Router Connected", {-1, 22}, "url(:/images/routerNotLinked)"},
                    {"QCB_unpairSensor", "tip:Unpaired Sensor", {-1, 22}, "url(:/images/kd3410Linked)"},
                    {"QCB_trackerStatus", "tip:Vive Tracker", {-1, 21}, "url(:/images/viveOnline24x24)"}});
    const struct
    {
        const char* name;
        QSize icon;
    } icons[] = {{"CK_leftGlove", {24, 24}}, {"QCB_routerStatus", {30, 25}}, {"QCB_unpairSensor", {30, 25}},
                 {"QCB_trackerStatus", {30, 24}}};
    for (const auto& i : icons)
        EXPECT_EQ(bar.findChild<QCheckBox*>(i.name)->iconSize(), i.icon) << i.name;
    // Each indicator's pictures are compiled in.
    for (QCheckBox* box : bar.findChildren<QCheckBox*>()) {
        // Captures the resource path between the brackets, so "url(:/images/viveOnline24x24)"
        // yields ":/images/viveOnline24x24".
        QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
        int count = 0;
        for (auto m = url.globalMatch(box->styleSheet()); m.hasNext(); ++count) {
            const QString path = m.next().captured(1);
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
        // Exactly two pictures for each box. The count also catches a style sheet in which the
        // pattern finds nothing, since the loop above would then pass without a check.
        EXPECT_EQ(count, 2) << box->objectName().toStdString();
    }
}

TEST(SystemInfo, ReportChunksAreCountedAcrossDialogsAndCopied)
{
    // The octal escapes are the three UTF-8 bytes of a check mark, which printf writes out raw;
    // the dialog has to decode them as UTF-8 to match the text expected below.
    systeminfodialog::setReportProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf 'OS: Test \\342\\234\\223'")});
    // The count is shared by all dialogs and may have risen before this test, so the expected
    // numbers are relative: from 0, the first dialog shows enter_c:1 and the second enter_c:2.
    const int before = systeminfodialog::chunkCount();
    auto* first = new systeminfodialog;
    // Page 1 is shown until output arrives, then page 0 with the report. Copying before that
    // leaves the clipboard empty.
    EXPECT_EQ(first->form()->stackedWidget->currentIndex(), 1);
    first->onClickCopy();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    // Waiting delivers the output to the dialog's slot.
    ASSERT_TRUE(first->process().waitForReadyRead(5000));
    EXPECT_EQ(first->form()->stackedWidget->currentIndex(), 0);
    const QString text = first->form()->TE_sysInfo->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromUtf8("OS: Test \xE2\x9C\x93"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("enter_c:%1").arg(before + 1))) << text.toStdString();
    first->onClickCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    auto* second = new systeminfodialog;
    ASSERT_TRUE(second->process().waitForReadyRead(5000));
    EXPECT_TRUE(second->form()->TE_sysInfo->toPlainText().contains(QStringLiteral("enter_c:%1").arg(before + 2)));

    // Closing while the program still runs stops it.
    systeminfodialog::setReportProgram(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QPointer<systeminfodialog> third = new systeminfodialog;
    ASSERT_TRUE(third->process().waitForStarted(5000));
    third->onClose();
    // Closing only schedules the deletion; this carries it out, and the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());
    delete first;
    delete second;
    // The report program is a static setting, so the sleep command must not stay behind for later
    // dialogs.
    systeminfodialog::setReportProgram(QString());
}
