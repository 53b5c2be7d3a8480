// The panel at its minimum width shows every text whole, in each language and capture mode.
#include "panel_support.h"

#include "TextFit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace panel_test;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

}  // namespace

TEST(PanelTexts, EveryTextIsWholeAtTheMinimumWidth)
{
    struct Case
    {
        const char* catalogue;  // empty: the source language
        int appMode;            // 0 full body, 1 gloves only
        int fullBodyMode;       // -1: as it starts; 2: the tracker's group shown
    };
    const Case cases[] = {
        {"", 1, -1},
        {"", 0, 2},
        {"kinovara_en.qm", 1, -1},
        {"kinovara_en.qm", 0, -1},
        {"kinovara_en.qm", 0, 2},
        {"kinovara_ja.qm", 1, -1},
        {"kinovara_ja.qm", 0, -1},
        {"kinovara_ja.qm", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.catalogue) + " mode " + std::to_string(c.appMode) + "/" +
                     std::to_string(c.fullBodyMode));
        QTranslator translator;
        if (*c.catalogue) {
            // The catalogues are built beside the tests' working folder.
            ASSERT_TRUE(QFile::exists(QString::fromLatin1(c.catalogue))) << "build 'translations'";
            ASSERT_TRUE(translator.load(QString::fromLatin1(c.catalogue)));
            QCoreApplication::installTranslator(&translator);
        }
        {
            PanelRig r(7, c.appMode);
            r.bind();
            if (c.fullBodyMode >= 0)
                r.panel->onFullBodyCaptureModeChanged(c.fullBodyMode);
            r.panel->resize(r.panel->minimumWidth(), 1000);
            r.panel->show();
            settle();
            textfit::Checker fit;
            fit.checkTree(QStringLiteral("panel"), r.panel.get());
            EXPECT_TRUE(fit.report().isEmpty()) << fit.report().join(QLatin1Char('\n')).toStdString();
            // The picture keeps its size beside the check boxes.
            const QWidget* picture = r.find<QWidget>("pictureLabel");
            for (const char* box : {"CBX_bodyCali", "CBX_armCalibration", "CBX_figureCalibration"}) {
                const QWidget* b = r.find<QWidget>(box);
                if (b->isVisible()) {
                    EXPECT_GE(b->mapTo(r.panel.get(), QPoint(0, 0)).x(),
                              picture->mapTo(r.panel.get(), QPoint(picture->width(), 0)).x())
                        << box;
                }
            }
        }
        QCoreApplication::removeTranslator(&translator);
    }
}
