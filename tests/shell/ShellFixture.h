#pragma once
// A main window built in a private folder: its own settings file, suit settings file and take
// folder, dialogs and questions caught instead of shown, and a simulated router.

#include "SettingsFixture.h"

#include "core/tables/ResourcePaths.h"
#include "settings/ConfigureDialog.h"
#include "shell/MotionSimple.h"
#include "shell/ShellDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct CaughtDialog
{
    QString objectName;
    QString className;
    DialogShow how;
    QPointer<QWidget> widget;  // valid until deferred deletes run
};

class ShellFixture : public SettingsFixture
{
protected:
    QString takeFolder;
    std::vector<CaughtDialog> dialogs;
    std::vector<QString> questions;
    std::vector<QString> optionMessages;  // what the Options dialog told the user on OK or Apply
    bool answer = false;
    std::unique_ptr<MotionSimple> window;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        takeFolder = dir.filePath(QStringLiteral("takes/"));
        QDir().mkpath(takeFolder);
        setTakeFolder(takeFolder);
        setDialogRunner([this](QWidget* dialog, DialogShow how) {
            dialogs.push_back(
                {dialog->objectName(), QString::fromLatin1(dialog->metaObject()->className()), how, dialog});
            dialog->deleteLater();
        });
        setQuestionHook([this](const QString&, const QString& text) {
            questions.push_back(text);
            return answer;
        });
        ConfigureDialog::setMessageHook([this](QWidget*, const QString& text) { optionMessages.push_back(text); });
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setDialogRunner({});
        setQuestionHook({});
        ConfigureDialog::setMessageHook({});
        SettingsFixture::TearDown();
    }

    MotionSimple& build(int simulatedSuits = 1)
    {
        ShellOptions options;
        options.simulatedSuits = simulatedSuits;
        return build(options);
    }

    /// The window with these options; the suit settings file is the test's own unless they name one.
    MotionSimple& build(ShellOptions options)
    {
        if (options.suitSettingsFile.isEmpty())
            options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
        window = std::make_unique<MotionSimple>(options);
        return *window;
    }

public:
    /// Runs the event loop until the condition holds or the limit passes.
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 10000)
    {
        QDeadlineTimer deadline(limitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};
