/*
 * Turns a take's damage, recovery flag and marks into text, colour and tooltips on its tree row.
 * One state is shown at most, chosen in that order of precedence, and a take with none of them
 * keeps its first column and colours untouched.
 */
#include "docks/TakeListRowMarks.h"

#include "takes/TakeMarksText.h"

#include <QCoreApplication>
#include <QTreeWidgetItem>

namespace takelistrow {

namespace {

void showState(QTreeWidgetItem* row, const QString& state, const QString& why, const QColor& colour)
{
    row->setText(0, state);
    for (int column : {0, 1}) {
        row->setForeground(column, colour);
        row->setToolTip(column, why);
    }
}

}  // namespace

void showMarks(QTreeWidgetItem* row, const TakeListEntry& e)
{
    const TakeMarks& marks = e.detail.marks;
    const QString outages = takemarks::outageLines(marks);
    const QString start = takemarks::startTimecode(marks);
    const QString startLine =
        start.isEmpty() ? QString()
                        : QCoreApplication::translate("AnimationManagerDock", "开始时间码 %1（UTC，每秒 %2 帧）")
                              .arg(start)
                              .arg(takemarks::takeFrameRate());
    // Adds the start timecode as a last line, or returns the text unchanged when the take has
    // none.
    auto withStart = [&](const QString& text) { return startLine.isEmpty() ? text : text + QLatin1Char('\n') + startLine; };
    // Damage wins over the other states, and its tooltip gives the reason alone, without outages
    // or start timecode.
    if (!e.detail.damage.isEmpty()) {
        showDamage(row, e.detail.damage);
    } else if (e.recovered) {
        QString why = QCoreApplication::translate("AnimationManagerDock", "录制中断，已恢复至最后一个完整帧");
        // A recovered take can have outages too; they go below the reason, since the row shows
        // just one state.
        if (!outages.isEmpty())
            why += QLatin1Char('\n') + outages;
        showState(row, QCoreApplication::translate("AnimationManagerDock", "不完整"), withStart(why),
                  QColor(230, 126, 34));
    } else if (!outages.isEmpty()) {
        showState(row, QCoreApplication::translate("AnimationManagerDock", "数据中断"), withStart(outages),
                  QColor(230, 126, 34));
    } else if (!startLine.isEmpty()) {
        // This replaces the name column's tooltip, so the name is put back as its first line.
        row->setToolTip(1, withStart(e.detail.name));
    }
}

void showDamage(QTreeWidgetItem* row, const QString& why)
{
    showState(row, QCoreApplication::translate("AnimationManagerDock", "损坏"), why, QColor(192, 57, 43));
}

}  // namespace takelistrow
