#pragma once
// The video player: shows the frame of a take's reference video that belongs to a replay time.
//
// Frame of take time t: ⌊t × the file's frame rate⌋ (the recorder writes the video on a timeline
// anchored at the take's start, see TimelineWriter), clamped to the video; in the new-position
// mode t × rate + begin offset instead. A frame is decoded only when the index changes: steps of
// up to kForwardReadLimit frames read on, longer jumps seek. A frame that cannot be decoded (a
// cut or corrupt file) leaves the last frame shown. In the read-all mode the frames are held in
// memory when they fit into kReadAllBudgetBytes; otherwise they come from the file as usual.
//
// A QObject of the GUI thread: every slot runs there and every signal is emitted there.

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

namespace cv {
class VideoCapture;
}

class MovieForOpenCV : public QObject
{
    Q_OBJECT
public:
    static constexpr int kForwardReadLimit = 8;
    static constexpr qint64 kReadAllBudgetBytes = qint64(512) << 20;

    explicit MovieForOpenCV(QObject* parent = nullptr);
    ~MovieForOpenCV() override;

    bool isLoaded() const { return m_capture != nullptr; }
    /// The file loaded (the exact spelling found on disk), empty when none.
    QString loadedFile() const { return m_loadedFile; }
    /// The frame rate of the loaded file (30 when the file does not say).
    double fileFps() const { return m_fileFps; }
    /// The frame shown last (null before any).
    QImage currentImage() const { return m_image; }
    /// Index of the frame shown last (-1: none).
    qint64 shownIndex() const { return m_shownIndex; }
    /// Frames held by the read-all mode.
    int cachedFrames() const { return m_frameCache.size(); }
    /// Seeks and frame reads done since construction (the decode work).
    qint64 seekCount() const { return m_seeks; }
    qint64 readCount() const { return m_reads; }

public slots:
    void slotLoadMovie(QString pathName, double totalTime);
    void slotSetCurrentTime(double time);
    void slotSliderValueChanged(int index);
    void release();
    uint32_t getTotalFrames() const { return m_frameCount; }
    uint SetBeginIndex();
    uint ResetOffset();
    void SetNewPosPlay(bool flag) { m_newPosPlay = flag; }
    void SetReadAll(bool flag);
    void SetRate(double rate);

signals:
    void sigCurrentTimeImage(QImage img);
    void sigTips(QString tips);
    void sigCurrentIndex(uint index);

private:
    /// Shows frame `index` (already clamped) unless it is shown already.
    void show(qint64 index);
    /// Decodes frame `index` into `image`; false when it cannot be read.
    bool decode(qint64 index, QImage& image);
    void fillCache();

    std::unique_ptr<cv::VideoCapture> m_capture;
    QString m_loadedFile;
    uint32_t m_frameCount = 0;
    double m_totalTime = 0.0;
    double m_fileFps = 30.0;
    QImage m_image;
    double m_currentTime = 0.0;
    double m_currentFrame = 0.0;
    double m_beginOffset = 0.0;
    double m_rate = 30.0;
    bool m_newPosPlay = false;
    bool m_readAll = false;
    QVector<QImage> m_frameCache;
    cv::Mat m_frame;
    qint64 m_shownIndex = -1;
    qint64 m_decodedIndex = -1;  // the decoder's position: the frame it read last
    qint64 m_seeks = 0;
    qint64 m_reads = 0;
};
