/*
 * Shows one sensor's calibration state through a label and a bar. The constructor fixes the look
 * of both and loads the first picture; later calls replace the label's pixmap or the bar's value,
 * and the two never affect each other.
 */
#include "widgets/sensorCaliStatus.h"

#include "core/tables/ResourcePaths.h"
#include "ui_sensorCaliStatus.h"

#include <QPixmap>

sensorCaliStatus::sensorCaliStatus(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::sensorCaliStatus>())
{
    ui->setupUi(this);
    ui->PB_main->setStyleSheet(
        QStringLiteral("QProgressBar{border:0px;} QProgressBar::chunk{border-radius:0px;background:green}"));
    ui->PB_main->setRange(0, 100);
    ui->PB_main->setValue(0);
    ui->PB_main->setAlignment(Qt::AlignCenter);
    ui->LBL_status->setStyleSheet(QStringLiteral("border:0px;"));
    ui->LBL_status->setScaledContents(false);
    ui->LBL_status->setAlignment(Qt::AlignCenter);
    showMagDisturb();  // the form's picture
}

sensorCaliStatus::~sensorCaliStatus() = default;

// The range is 0 to 100, and QProgressBar ignores a value outside it: 101 leaves the bar where it
// was.
void sensorCaliStatus::setProgress(int percent) { ui->PB_main->setValue(percent); }

void sensorCaliStatus::showPicture(const char* file)
{
    ui->LBL_status->setPixmap(QPixmap(resourcePath(QStringLiteral("/Resources/Images/") + QLatin1String(file))));
}

void sensorCaliStatus::showMagDisturb() { showPicture("magnetdisurb.png"); }
void sensorCaliStatus::showMagNo() { showPicture("magnetno.png"); }
void sensorCaliStatus::showMagYes() { showPicture("magnetyes.png"); }
// A null pixmap empties the label.
void sensorCaliStatus::clearStatusPicture() { ui->LBL_status->setPixmap(QPixmap()); }
