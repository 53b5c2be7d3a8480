#pragma once
// The magnetometer calibration state of one sensor: a picture (disturbed, not calibrated,
// calibrated, or none) above a green progress bar 0-100. Pictures are read from
// ./Resources/Images at each call. GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class sensorCaliStatus;
}

class sensorCaliStatus : public QWidget
{
    Q_OBJECT
public:
    explicit sensorCaliStatus(QWidget* parent = nullptr);
    ~sensorCaliStatus() override;

    void setProgress(int percent);
    void showMagDisturb();
    void showMagNo();
    void showMagYes();
    void clearStatusPicture();

private:
    void showPicture(const char* file);

    std::unique_ptr<Ui::sensorCaliStatus> ui;
};
