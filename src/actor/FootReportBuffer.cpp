/*
 * Stores foot samples per sensor key in arrival order and answers a time query by blending the two
 * samples around it. Data enters through addSample, which creates a foot's queue on first use, and
 * leaves through sampleFeet, which asks both queues for the same time. Each queue keeps a cursor
 * between queries, so the search resumes where the last one stopped; this relies on sample times,
 * and query times, that do not run backwards.
 */
#include "actor/FootReportBuffer.h"

#include <mutex>

#include <cmath>

void FootReportSample::set(double t, std::int32_t status, const osg::Vec3f& report, std::uint32_t frame,
                           std::int16_t condition, std::int16_t phase, const osg::Vec3f& a, const osg::Vec3f& b,
                           float valueA, float valueB)
{
    time = t;
    statusFlag = status;
    footReport = report;
    frameNumber = frame;
    footCondition = condition;
    footPhase = phase;
    footReportA = a;
    footReportB = b;
    footValueA = valueA;
    footValueB = valueB;
}

void FootReportQueue::append(const FootReportSample& s)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At 8999 samples this erases 5998 and leaves 3001, before the new one is added.
    if (static_cast<int>(m_samples.size()) >= TrimAt) {
        // Keep the two oldest samples and everything from position 6000 on.
        m_samples.erase(m_samples.begin() + 2, m_samples.begin() + 6000);
        // The erase shifts later samples down, so the old index no longer fits and the search
        // restarts at the front.
        m_cursor = 1;
    }
    m_samples.push_back(s);
}

bool FootReportQueue::sampleAt(double t, FootReportSample& out)
{
    // Both neighbours are copied under the lock, so the blending below runs without holding up
    // append.
    FootReportSample prev;
    FootReportSample next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int n = static_cast<int>(m_samples.size());
        if (n == 0)
            return false;
        bool found = false;
        while (m_cursor < n) {
            const auto c = static_cast<std::size_t>(m_cursor);
            if (m_samples[c].time > t && (m_cursor == 0 || t >= m_samples[c - 1].time)) {
                found = true;
                break;
            }
            ++m_cursor;
        }
        const int p = m_cursor > 0 ? m_cursor - 1 : 0;
        // Nothing brackets t: the newest sample is returned with its own time and unmodified
        // status, and the cursor steps back onto it so the next query can still test it.
        if (!found) {
            out = m_samples[static_cast<std::size_t>(p)];
            m_cursor = p;
            return true;
        }
        prev = m_samples[static_cast<std::size_t>(p)];
        next = m_samples[static_cast<std::size_t>(m_cursor)];
    }

    out.time = t;
    out.frameNumber = prev.frameNumber;
    out.statusFlag = (prev.statusFlag == 0 && next.statusFlag == 0) ? 0 : 1;
    out.footReport = prev.footReport;
    // A found bracket has next.time above t, so the divisor is positive here. With samples at 1.00
    // and 1.02, t = 1.005 gives r = 0.25.
    if (t - prev.time > 1e-5) {
        const double r = (t - prev.time) / (next.time - prev.time);
        out.footReport = prev.footReport + (next.footReport - prev.footReport) * static_cast<float>(r);
    }
    // -1 counts as no value, so the later sample fills in; if both are -1, the result is -1.
    out.footCondition = prev.footCondition != -1 ? prev.footCondition : next.footCondition;
    out.footPhase = prev.footPhase != -1 ? prev.footPhase : next.footPhase;
    // Only a NaN length fails this test; the last usable vector then stands in.
    if (out.footReport.length() >= 0.0f)
        m_lastGood = out.footReport;
    else
        out.footReport = m_lastGood;
    out.footReportA = prev.footReportA;
    out.footReportB = prev.footReportB;
    out.footValueA = prev.footValueA;
    out.footValueB = prev.footValueB;
    return true;
}

int FootReportQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_samples.size());
}

int FootReportQueue::cursor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cursor;
}

FootReportBuffer::~FootReportBuffer() { clear(); }

void FootReportBuffer::addSample(double time, std::uint32_t frameNumber, std::int32_t sensorKey,
                                 std::int32_t statusFlag, const osg::Vec3f& footReport, std::uint16_t condition,
                                 std::uint16_t phase, const osg::Vec3f& vectorA, const osg::Vec3f& vectorB,
                                 float valueA, float valueB)
{
    if (sensorKey != LeftFootKey && sensorKey != RightFootKey)
        return;
    FootReportSample s;
    // The signed cast turns 65535 into the -1 that sampleAt tests for.
    s.set(time, statusFlag, footReport, frameNumber, static_cast<std::int16_t>(condition),
          static_cast<std::int16_t>(phase), vectorA, vectorB, valueA, valueB);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new key yields a null pointer, filled under the same lock because the readers dereference
    // whatever find returns.
    auto& q = m_queues[sensorKey];
    if (!q)
        q = std::make_unique<FootReportQueue>();
    q->append(s);
}

void FootReportBuffer::sampleFeet(double time, FootReportSample& left, FootReportSample& right)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_queues.find(LeftFootKey);
    if (it != m_queues.end())
        it->second->sampleAt(time, left);
    it = m_queues.find(RightFootKey);
    if (it != m_queues.end())
        it->second->sampleAt(time, right);
}

void FootReportBuffer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Destroying the queues also drops their cursors and last good vectors; the current time
    // stays.
    m_queues.clear();
}

void FootReportBuffer::setCurrentTime(double time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentTime = time;
}

double FootReportBuffer::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentTime;
}

int FootReportBuffer::sampleCount(std::int32_t sensorKey) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_queues.find(sensorKey);
    return it == m_queues.end() ? 0 : it->second->size();
}
