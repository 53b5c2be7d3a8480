// The warning a main window gives at start-up when the program lies in a folder whose path holds
// Chinese ideographs. The test program runs itself from such a folder (a hard link of itself, or a
// copy where links cannot be made) with one case selected; that case builds the main window and
// reads the box its start-up shows through the modal-box runner.
#include "ShellFixture.h"
#include "YesNoBoxLook.h"

#include "docks/ActorListDock.h"
#include "widgets/ModalRunner.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

#include <unistd.h>

#include <vector>

namespace {

const char* const ChildVariable = "KINO_INSTALL_PATH_CHILD";
const char* const ChildCase = "InstallPathChild.StartUpShowsTheSharedYesNoBox";
const char* const ShownMark = "install-path box shown: ";

}  // namespace

// Run by the case below in a program started from a folder named in Chinese.
using InstallPathChild = ShellFixture;

TEST_F(InstallPathChild, StartUpShowsTheSharedYesNoBox)
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "run by InstallPath.StartUpFromAChineseFolderWarnsWithTheSharedBox";
    std::vector<YesNoBoxLook> shown;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            shown.push_back(YesNoBoxLook::of(*box));
        return int(QMessageBox::No);
    });
    MotionSimple& w = build();
    ModalRunner::setDialogRunner({});
    EXPECT_TRUE(questions.empty()) << questions.front().toStdString();

    ASSERT_EQ(shown.size(), 1u);
    const YesNoBoxLook& look = shown.front();
    expectInstallPathWarning(look);
    // The answer changes nothing: start-up goes on.
    w.show();
    EXPECT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 1; })) << "start-up stopped";
    printf("%s%s\n", ShownMark, qPrintable(look.text));
}

TEST(InstallPath, StartUpFromAChineseFolderWarnsWithTheSharedBox)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "the program started from the Chinese folder";
    QTemporaryDir base(QDir::current().filePath(QStringLiteral("install-path-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    const QString folder = base.filePath(QString::fromUtf8("安装目录"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = QCoreApplication::applicationFilePath();
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(program, copy)) << "cannot place the program in " << folder.toStdString();
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_filter=") + QString::fromLatin1(ChildCase)});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(300000)) << "the program from the Chinese folder did not end";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromLatin1(ShownMark))) << output.toStdString();
}
