#pragma once
// A horizontal timeline strip for amending a per-frame contact status by hand: it paints the
// frames in view as runs of contact and no contact, lets the user drag a time range with the right
// mouse button and offers a menu that sets that range to contact, to no contact or back to the
// status first given. Every amendment is reported with the first and last frame of the range.
// Thread rule: GUI thread only. The menu runs through ModalRunner::runMenu (tests choose an entry).

#include <QVector>
#include <QWidget>

struct FrameStatusEntry
{
    int status = 0;  // 1 contact, 0 no contact
    double time = 0.0;
};

class FrameAmendControl : public QWidget
{
    Q_OBJECT
public:
    explicit FrameAmendControl(QWidget* parent = nullptr);

    // The statuses as first given (also the amended list's start), the view range and the time line.
    void setFrames(const QVector<FrameStatusEntry>& frames);
    void setViewRange(float start, float end);
    void setCurrentTime(float time);
    const QVector<FrameStatusEntry>& frames() const { return m_frames; }
    float selectionStart() const { return m_selectionStart; }
    float selectionEnd() const { return m_selectionEnd; }

    // The frame of a time (-1: none), and the screen mapping.
    int frameAt(double time) const;
    int xOfTime(double time) const;
    double timeOfX(int x) const;

signals:
    void sigSetFrameTime(float time);
    void sigChangeFrame(int firstFrame, int lastFrame, int status);
    void sigChangeStatus();

public slots:
    void onActionContact();
    void onActionNoContact();
    void onActionDefault();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sets the frames of the selection with status(i) and reports code.
    void amend(int code);
    float clampedTime(int x) const;

    QVector<FrameStatusEntry> m_frames;
    QVector<FrameStatusEntry> m_initialFrames;
    float m_viewStart = -1.0f;
    float m_viewEnd = -1.0f;
    float m_currentTime = 0.0f;
    bool m_dragging = false;
    int m_lastX = 0;
    float m_selectionStart = -1.0f;
    float m_selectionEnd = -1.0f;
};
