#include "calibration/ui/CalibrationSound.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace CalibrationSound {

void play(const QString& path)
{
    static const bool hasOutput = !QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty();
    if (!hasOutput || !QFileInfo::exists(path))
        return;
    // One effect per file, kept by the application object: a sound effect loads its file once.
    static std::map<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect>& effect = effects[QFileInfo(path).absoluteFilePath()];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    effect->play();
}

}  // namespace CalibrationSound
