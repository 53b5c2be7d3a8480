/*
 * Writes BGR frames to an AVI file through OpenCV, taking the first codec that opens. A non-empty
 * m_codec is the mark of an open file: open() sets it, write() requires it, and close() clears it.
 * OpenCV exceptions become false results, so callers need only check return values.
 */
#include "video/VideoEncoder.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>

namespace video {

VideoEncoder::~VideoEncoder() = default;

namespace {

class OpenCvEncoder : public VideoEncoder
{
public:
    explicit OpenCvEncoder(std::vector<std::string> codecs) : m_codecs(std::move(codecs)) {}
    ~OpenCvEncoder() override { close(); }

    bool open(const QString& path, int width, int height, double fps) override
    {
        // Also clears m_codec, so after the loop an empty one can only mean that no codec opened.
        close();
        // The negated comparison refuses a NaN rate too.
        if (width <= 0 || height <= 0 || !(fps > 0.0))
            return false;
        // The FFmpeg backend picks the container by the file's suffix: a path that does not end in
        // ".avi" is opened under a name that does and renamed at once; the writer keeps its open
        // file, so everything it writes lands under the wanted name.
        const bool aviSuffix = path.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive);
        const QString openPath = aviSuffix ? path : path + QStringLiteral(".avi");
        for (const std::string& c : m_codecs) {
            // The code is built from exactly four characters, so other lengths are passed over.
            if (c.size() != 4)
                continue;
            try {
                if (m_writer.open(openPath.toUtf8().toStdString(), cv::CAP_FFMPEG,
                                  cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]), fps, cv::Size(width, height),
                                  true) &&
                    m_writer.isOpened()) {
                    m_codec = c;
                    break;
                }
            } catch (const cv::Exception&) {
            }
            // A failed attempt may leave a file behind; it goes before the next codec is tried.
            QFile::remove(openPath);
        }
        if (m_codec.empty())
            return false;
        // For "Take001.avi.part" the writer opened "Take001.avi.part.avi", which gets its wanted
        // name here. If that fails, the writer is closed before its file is removed.
        if (!aviSuffix && std::rename(QFile::encodeName(openPath).constData(), QFile::encodeName(path).constData()) != 0) {
            close();
            QFile::remove(openPath);
            return false;
        }
        m_width = width;
        m_height = height;
        return true;
    }

    bool write(const cv::Mat& frame) override
    {
        // The OpenCV write call returns nothing, so a frame of the wrong size or type has to be
        // caught here to be reported.
        if (m_codec.empty() || frame.cols != m_width || frame.rows != m_height || frame.type() != CV_8UC3)
            return false;
        try {
            m_writer.write(frame);
            return true;
        } catch (const cv::Exception&) {
            return false;
        }
    }

    bool close() override
    {
        if (m_codec.empty())
            return true;
        // Cleared before the release, so a release that throws is not tried again by a second
        // close() or the destructor.
        m_codec.clear();
        try {
            m_writer.release();
            return true;
        } catch (const cv::Exception&) {
            return false;
        }
    }

    std::string codec() const override { return m_codec; }

private:
    std::vector<std::string> m_codecs;
    cv::VideoWriter m_writer;
    std::string m_codec;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

std::unique_ptr<VideoEncoder> makeOpenCvEncoder(std::vector<std::string> codecs)
{
    return std::make_unique<OpenCvEncoder>(std::move(codecs));
}

}  // namespace video
