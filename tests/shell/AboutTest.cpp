// The About window: version, date, product text of the language and the maker's site link.
#include "ShellFixture.h"

#include "core/GlobalContext.h"
#include "core/SoftwareVersion.h"
#include "shell/AboutKinovara.h"

#include "ui_AboutKinovara.h"

#include <QLabel>
#include <QPointer>

using About = ShellFixture;

// Builds the window once per ini case, reads the labels of its form directly, then closes it and
// checks that it is gone. Nothing is shown on screen or clicked.
TEST_F(About, TextsAndSiteLink)
{
    struct Case
    {
        QByteArray ini;
        const char* linkPart;  // "" no link
    };
    const Case cases[] = {
        {"", ""},
        {"[MakerAddress]\nWebSite=https://maker.example/about?a=1&b=2\n", "maker.example"},
    };
    // The ini goes in before the window is built, so each window is constructed with its own
    // case's address in place.
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        // The window deletes itself on close, so a QPointer holds it: it turns null with the
        // deletion, where a plain pointer would dangle.
        QPointer<AboutKinovara> about = new AboutKinovara;
        EXPECT_TRUE(about->testAttribute(Qt::WA_DeleteOnClose));
        // One version and one name: the window's title shows the same; the licence, no foreign date
        // or rights line.
        EXPECT_EQ(about->form()->LBL_Version->text(), QString::fromStdString(getVersionText()));
        EXPECT_EQ(QStringLiteral("Kinovara ") + about->form()->LBL_Version->text(),
                  QString::fromStdString(getSoftwareTitle()));
        EXPECT_EQ(about->form()->LBL_releaseDate->text(), QStringLiteral("GNU GPL 3"));
        EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Kinovara"));
        // The search is recursive, so labels nested in inner widgets are checked as well; the
        // product text sits in a text edit and is not covered here.
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("Daktilune"))) << label->objectName().toStdString();
            EXPECT_FALSE(label->text().contains(QStringLiteral("All rights reserved"))) << label->objectName().toStdString();
            EXPECT_FALSE(label->text().contains(QStringLiteral("2022"))) << label->objectName().toStdString();
        }
        const QString link = about->form()->LBL_website->text();
        if (*c.linkPart) {
            EXPECT_TRUE(link.contains(QLatin1String(c.linkPart))) << link.toStdString();
            // The label holds HTML, so the bare ampersand of the ini must arrive escaped: a=1&b=2
            // becomes a=1&amp;b=2.
            EXPECT_TRUE(link.contains(QStringLiteral("&amp;b=2"))) << link.toStdString();
        } else {
            EXPECT_FALSE(link.contains(QStringLiteral("href"))) << link.toStdString();
        }
        about->onClose();
        // Closing only posts the deletion. No event loop runs here to carry it out, so it is
        // delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull());
    }
    EXPECT_EQ(AboutKinovara::readmeFileForLanguage(1), QStringLiteral("/Resources/readme_en.txt"));
    // A language number without a readme gives an empty path, not another language's file.
    EXPECT_TRUE(AboutKinovara::readmeFileForLanguage(7).isEmpty());
}

TEST_F(About, ProductTextOfEachLanguageAndThePicture)
{
    struct Case
    {
        int language;
        const char* says;  // a phrase of the product text
    };
    const Case cases[] = {{0, "惯性动作捕捉"}, {1, "inertial motion capture"}, {2, "モーションキャプチャ"}};
    GlobalContext* context = GlobalContext::instance();
    // The language belongs to the shared context and would carry over into later tests. The checks
    // below are all EXPECT, which do not return early, so the restore at the end is reached even
    // when one fails.
    const int before = context->getLanguage();
    for (const Case& c : cases) {
        context->setLanguage(c.language);
        QPointer<AboutKinovara> about = new AboutKinovara;
        const QString text = about->form()->showTextEdit->toPlainText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.language;
        // These names are spelled alike in all three texts, so one list serves each language.
        for (const char* library : {"Qt 5", "OpenSceneGraph", "QCustomPlot", "GPL"})
            EXPECT_TRUE(text.contains(QLatin1String(library))) << c.language << " " << library;
        // Every export format the program writes, and the system it runs on.
        for (const char* format : {"BVH", "Biped", "FBX", "glTF", "C3D"})
            EXPECT_TRUE(text.contains(QLatin1String(format))) << c.language << " " << format;
        EXPECT_EQ(about->form()->label_10->text(), QStringLiteral("Linux"));
        EXPECT_FALSE(about->form()->label->pixmap(Qt::ReturnByValue).isNull());
        about->onClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    context->setLanguage(before);
}
