// Texts of our own that tell the user what went wrong (a failing environment check, why a take
// cannot be read, an export refused) are in the window's language: with the English catalogue
// installed no Chinese is left in them, with the Japanese one they are Japanese.
#include "DamagedTakes.h"

#include "devices/net/EnvironmentCheck.h"
#include "export/ExportData.h"
#include "takes/HFileBufferInputStream.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(ErrorTextsLanguage, FollowTheInstalledCatalogue)
{
    QTemporaryDir dir;
    const QString take = dir.filePath(QStringLiteral("damaged.RAW"));
    ASSERT_TRUE(writeDamagedTake(take, takedamage::all().front()));
    CaptureEnvironmentFacts nothing;  // no capture library, no permission, no adapter file
    nothing.executablePath = QStringLiteral("/opt/kinovara/Kinovara");
    nothing.adapterFile = QStringLiteral("./Resources/netcardconfig.json");

    auto texts = [&] {
        QStringList shown;
        for (const EnvironmentCheckRow& row : evaluateCaptureEnvironment(nothing))
            shown << row.item << row.reason << row.fix;
        TakeFrameIndex index;
        QString error;
        EXPECT_FALSE(HFileBufferInputStream::indexTake(take, index, &error));
        shown << error;
        exportData driver;
        driver.setExportTarget(0, "walk.bvh");
        EXPECT_FALSE(driver.startExport(0.0, 1.0, 30.0, &error));
        shown << error;
        shown.removeAll(QString());
        return shown;
    };
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression kana(QStringLiteral("[\\x{3040}-\\x{30ff}]"));
    for (const char* lang : {"en", "ja"}) {
        const QString language = QString::fromLatin1(lang);
        SCOPED_TRACE(lang);
        QTranslator catalogue;
        ASSERT_TRUE(catalogue.load(QStringLiteral("kinovara_%1.qm").arg(language)))
            << "kinovara_" << lang << ".qm missing: build 'translations'";
        QCoreApplication::installTranslator(&catalogue);
        const QStringList shown = texts();
        QCoreApplication::removeTranslator(&catalogue);
        EXPECT_GE(shown.size(), 9);  // three failing checks with their fixes, the take, the export
        for (const QString& text : shown) {
            if (language == QLatin1String("en"))
                EXPECT_FALSE(text.contains(han)) << text.toStdString();
            else
                EXPECT_TRUE(text.contains(kana)) << text.toStdString();
        }
    }
}
