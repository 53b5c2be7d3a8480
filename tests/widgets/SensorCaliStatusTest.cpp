// The magnetometer calibration indicator of one sensor.
#include "widgets/sensorCaliStatus.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

TEST(sensorCaliStatus, PictureAndProgress)
{
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(KINO_SOURCE_DIR)));  // pictures under ./Resources
    // Built only after the directory change, because its pictures are looked up relative to the
    // working directory.
    sensorCaliStatus w;
    auto* bar = w.findChild<QProgressBar*>(QStringLiteral("PB_main"));
    auto* picture = w.findChild<QLabel*>(QStringLiteral("LBL_status"));
    ASSERT_TRUE(bar && picture);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull()) << "the form's picture";
    w.setProgress(100);
    EXPECT_EQ(bar->value(), 100);
    w.showMagYes();
    EXPECT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull());
    // Clearing leaves the label with a null pixmap.
    w.clearStatusPicture();
    EXPECT_TRUE(picture->pixmap(Qt::ReturnByValue).isNull());
    QDir::setCurrent(before);
}
