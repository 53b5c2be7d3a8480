// The About window: version, date, product text of the language and the maker's site link.
#include "ShellFixture.h"

#include "core/GlobalContext.h"
#include "shell/AboutKinovara.h"

#include "ui_AboutKinovara.h"

#include <QPointer>

using About = ShellFixture;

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
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        QPointer<AboutKinovara> about = new AboutKinovara;
        EXPECT_TRUE(about->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(about->form()->LBL_Version->text(), QStringLiteral("2.0.0"));
        EXPECT_EQ(about->form()->LBL_releaseDate->text(), QString::fromUtf8("2022年8月11日"));
        const QString link = about->form()->LBL_website->text();
        if (*c.linkPart) {
            EXPECT_TRUE(link.contains(QLatin1String(c.linkPart))) << link.toStdString();
            EXPECT_TRUE(link.contains(QStringLiteral("&amp;b=2"))) << link.toStdString();
        } else {
            EXPECT_FALSE(link.contains(QStringLiteral("href"))) << link.toStdString();
        }
        about->onClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull());
    }
    EXPECT_EQ(AboutKinovara::readmeFileForLanguage(1), QStringLiteral("/Resources/readme_en.txt"));
    EXPECT_TRUE(AboutKinovara::readmeFileForLanguage(7).isEmpty());
}
