#pragma once
// Takes handed over by later starts of the program (a take double-clicked in the file manager while
// the window runs). The window decides at once whether it takes one, and the later start has that
// answer before anything is opened or asked. Refused, with the reason: while recording or counting
// down to a recording (the recording goes on untouched), a file that is missing, not a regular file
// or whose header is damaged, the very file of a take that is open already, and while an earlier
// handed-over take is still being opened (a question about its name is waiting). A refusal is also
// listed once in the window's fault list. A take that was taken is opened afterwards, outside the
// socket's handler, as 文件 → 打开 opens it (a take of the same name in the take folder asks
// whether to overwrite it). GUI thread.

#include <QObject>
#include <QPointer>
#include <QString>

class InstanceChannel;
class MotionSimple;

class HandedOverTakes : public QObject
{
    Q_OBJECT
public:
    /// Answers the requests arriving at `channel` for `window` (its child: it lives as long).
    HandedOverTakes(MotionSimple& window, InstanceChannel& channel);
    ~HandedOverTakes() override;

    /// Why `take` is not taken now, in the user's words; empty when it is.
    QString refusal(const QString& take) const;

private:
    void open(const QString& take);
    void tellRefused(const QString& take, const QString& reason) const;

    MotionSimple& m_window;
    QPointer<InstanceChannel> m_channel;
    int m_waiting = 0;       // taken, not yet opened
    bool m_opening = false;  // one is being opened (its questions may be waiting)
};
