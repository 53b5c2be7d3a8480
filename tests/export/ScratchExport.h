#pragma once
// A test fixture that exports the synthetic take with given export options from a scratch folder
// holding Resources/Models/ with the committed FBX template (the current folder during the test).

#include "DriverHarness.h"
#include "TestSupport.h"

#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>

#include <QDir>

inline ExportOptions makeOptions(SkeletonNaming naming, bool centimetres = true, bool yUp = true)
{
    ExportOptions options;
    options.naming = naming;
    options.centimetres = centimetres;
    options.yUp = yUp;
    return options;
}

class ScratchExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCurrent = QDir::currentPath();
        QDir(dir.path()).mkpath("Resources/Models");
        ASSERT_TRUE(QFile::copy(KINO_SOURCE_DIR "/Resources/Models/ZelkBindActorForFBX.fbx",
                                dir.filePath("Resources/Models/ZelkBindActorForFBX.fbx")));
        QDir::setCurrent(dir.path());
        h.driver->setExportSource(&source);
    }
    void TearDown() override
    {
        if (!oldCurrent.isEmpty())
            QDir::setCurrent(oldCurrent);
    }
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    /// Exports [begin, end] at rate as type with options into the scratch file name; its path, or
    /// empty (with a test failure) when the export failed.
    std::string exportTake(int type, const std::string& name, const ExportOptions& options, double begin = 0.5,
                           double end = 2.0, double rate = 30.0)
    {
        h.driver->setExportOptions(options);
        h.driver->setExportTarget(type, path(name));
        const ExportRun r = h.run(begin, end, rate);
        EXPECT_TRUE(r.started && r.ok) << name << ": " << r.startError.toStdString() << r.message.toStdString();
        return r.started && r.ok ? path(name) : std::string();
    }

    QTemporaryDir dir;
    QString oldCurrent;
    SyntheticExportSource source{defaultRestJoints()};
    DriverHarness h;
};
