/*
 * Plays a recorded video by position. A time or a slider index becomes a frame number, show
 * fetches that frame from the cache or through decode, and signals pass it on. decode keeps track
 * of the file position so that short forward steps need no seek. Until slotLoadMovie has
 * succeeded, the position slots just store where playback stands.
 */
#include "video/MovieForOpenCV.h"

#include "video/FrameImage.h"
#include "video/VideoPaths.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <limits>

namespace {

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

MovieForOpenCV::MovieForOpenCV(QObject* parent) : QObject(parent) {}

MovieForOpenCV::~MovieForOpenCV()
{
    release();
}

// Forgets the video but keeps the rate, the begin offset and the read-all choice, which carry over
// to the next file.
void MovieForOpenCV::release()
{
    if (m_capture) {
        try {
            m_capture->release();
        } catch (const cv::Exception&) {
        }
        m_capture.reset();
    }
    m_loadedFile.clear();
    m_frameCount = 0;
    m_totalTime = 0.0;
    m_fileFps = 30.0;
    m_frameCache.clear();  // frames of this video only
    // With -1 no index counts as shown, so show does not skip the first request for a new video.
    m_shownIndex = -1;
    m_decodedIndex = -1;
}

void MovieForOpenCV::slotLoadMovie(QString pathName, double totalTime)
{
    release();
    if (totalTime < 0.0)
        return;  // unload
    m_totalTime = finiteOr(totalTime, 0.0);
    const QString file = video::findVideoFile(pathName);
    if (file.isEmpty()) {
        emit sigTips(tr("视频文件不存在！"));
        return;
    }
    emit sigTips(tr("加载视频文件...!"));
    auto capture = std::make_unique<cv::VideoCapture>();
    double count = 0.0;
    double fps = 0.0;
    try {
        if (capture->open(file.toUtf8().toStdString(), cv::CAP_FFMPEG) && capture->isOpened()) {
            count = capture->get(cv::CAP_PROP_FRAME_COUNT);
            fps = capture->get(cv::CAP_PROP_FPS);
        } else {
            capture.reset();
        }
    } catch (const cv::Exception&) {
        capture.reset();
    }
    if (capture) {
        m_capture = std::move(capture);
        m_loadedFile = file;
        m_fileFps = std::isfinite(fps) && fps >= 1.0 && fps <= 1000.0 ? fps : 30.0;
        // Clamped before the cast, since converting an out-of-range double to an integer is
        // undefined. 0 stands for an unknown count, with which decode skips its upper bound check.
        m_frameCount = !std::isfinite(count) || count < 0.0 ? 0u
                     : count > double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                            : uint32_t(count);
    }
    QImage first;
    // Opening is not enough: the file counts as loaded once its first frame has been decoded.
    if (!m_capture || !decode(0, first)) {
        release();
        // release has just zeroed the total time, so it is set again; a take without a playable
        // video keeps its length.
        m_totalTime = finiteOr(totalTime, 0.0);
        emit sigTips(tr("打开视频文件失败!"));
        return;
    }
    if (m_frameCount == 0)
        m_frameCount = 1;  // the file does not say; it has at least the frame just read
    emit sigTips(tr("回放模式/640x480/30fps"));
    m_image = first;
    m_shownIndex = 0;
    emit sigCurrentTimeImage(m_image);
    // Must follow the assignment of m_image, from which fillCache takes the size of a frame.
    if (m_readAll)
        fillCache();
}

void MovieForOpenCV::slotSetCurrentTime(double time)
{
    m_currentTime = finiteOr(time, 0.0);
    // At time 2 with rate 30 and offset 12 the first form gives frame 72; the second, in a 25 fps
    // file, gives 50. The value stays fractional and unclamped for SetBeginIndex.
    m_currentFrame = m_newPosPlay ? m_currentTime * m_rate + m_beginOffset : m_currentTime * m_fileFps;
    if (!m_capture)
        return;
    // Negative positions clamp to the first frame, positions past the end to the last one.
    const double last = double(m_frameCount) - 1.0;
    // In a video of 100 frames, 72.9 shows frame 72, -3 shows 0 and 250 shows 99.
    const double f = std::min(std::max(std::floor(finiteOr(m_currentFrame, 0.0)), 0.0), std::max(last, 0.0));
    show(qint64(f));
}

void MovieForOpenCV::slotSliderValueChanged(int index)
{
    // m_currentTime is left alone, and the gap between the two is what SetBeginIndex measures.
    m_currentFrame = std::min(std::max(double(index), 0.0), double(m_frameCount));
    if (!m_capture)
        return;
    show(qint64(m_currentFrame));
}

void MovieForOpenCV::show(qint64 index)
{
    if (index == m_shownIndex)
        return;  // the frame is on screen already
    QImage image;
    // The cache can be shorter than the video, because fillCache stops at the first frame it
    // cannot decode; later indexes go to the file.
    const bool cached = m_readAll && index < m_frameCache.size() && !m_frameCache.at(int(index)).isNull();
    if (cached)
        image = m_frameCache.at(int(index));
    if (cached || decode(index, image))
        m_image = image;  // otherwise the last frame stays
    m_shownIndex = index;
    emit sigCurrentTimeImage(m_image);
    emit sigCurrentIndex(uint(std::min<qint64>(index, std::numeric_limits<uint>::max())));
}

bool MovieForOpenCV::decode(qint64 index, QImage& image)
{
    if (!m_capture || index < 0 || (m_frameCount > 0 && index >= qint64(m_frameCount)))
        return false;
    bool ok = false;
    try {
        // From frame 10 to 14 this grabs 11, 12 and 13 without retrieving their pictures, and the
        // read below returns 14. Backward steps, repeats and jumps beyond the limit seek.
        if (m_decodedIndex >= 0 && index > m_decodedIndex && index - m_decodedIndex <= kForwardReadLimit) {
            ok = true;
            for (qint64 i = m_decodedIndex + 1; i < index && ok; ++i)
                ok = m_capture->grab();
        } else {
            ++m_seeks;
            // A refused seek to frame 0 is tolerated, since a file just opened already stands
            // there.
            ok = m_capture->set(cv::CAP_PROP_POS_FRAMES, double(index)) || index == 0;
        }
        ++m_reads;
        ok = ok && m_capture->read(m_frame) && !m_frame.empty();
    } catch (const cv::Exception&) {
        ok = false;
    }
    m_decodedIndex = ok ? index : -1;  // after a failure the position is unknown: seek next time
    if (!ok)
        return false;
    frameToImage(m_frame, image);
    // False also for a frame read well but in an unsupported pixel format; m_decodedIndex stays
    // valid then, because the file did advance.
    return !image.isNull();
}

void MovieForOpenCV::fillCache()
{
    m_frameCache.clear();
    if (!m_capture || !m_readAll)
        return;
    const qint64 frameBytes = qint64(m_image.bytesPerLine()) * m_image.height();
    // Computed in 64 bits: 900 RGB frames of 640x480 take 900 * 921600 = 829440000 bytes, and
    // longer videos soon exceed 32 bits.
    if (frameBytes <= 0 || qint64(m_frameCount) * frameBytes > kReadAllBudgetBytes)
        return;  // does not fit: frames come from the file
    m_frameCache.reserve(int(m_frameCount));
    for (qint64 i = 0; i < qint64(m_frameCount); ++i) {
        QImage image;
        // Stopping rather than skipping keeps each cache position equal to its frame number.
        if (!decode(i, image))
            break;
        m_frameCache.append(image);
    }
}

// May be called before a video is loaded: the flag is kept, and slotLoadMovie fills the cache
// later.
void MovieForOpenCV::SetReadAll(bool flag)
{
    m_readAll = flag;
    if (flag)
        fillCache();
    else
        m_frameCache.clear();
}

void MovieForOpenCV::SetRate(double rate)
{
    if (std::isfinite(rate))
        m_rate = rate;
}

uint MovieForOpenCV::SetBeginIndex()
{
    // With the slider at frame 120, time 2 and rate 30 the offset is 120 - 60 = 60, so
    // slotSetCurrentTime with m_newPosPlay set maps time 2 back to frame 120. A negative offset is
    // stored as it is.
    m_beginOffset = finiteOr(m_currentFrame - m_currentTime * m_rate, 0.0);
    // A negative offset is returned as 0 rather than wrapped around.
    return m_beginOffset <= 0.0 ? 0u : m_beginOffset >= double(std::numeric_limits<uint>::max())
                                           ? std::numeric_limits<uint>::max()
                                           : uint(m_beginOffset);
}

uint MovieForOpenCV::ResetOffset()
{
    m_beginOffset = 0.0;
    return 0;
}
