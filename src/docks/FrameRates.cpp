/*
 * Serves a fixed table of key frame rates by index: as a number, as translated text, and as combo
 * box entries. The box is filled with text from the name lookup, so list position and table index
 * agree. The table is constant and no other state is kept.
 */
#include "docks/FrameRates.h"

#include <QComboBox>
#include <QCoreApplication>

namespace framerates {
namespace {

struct Entry
{
    double fps;
    const char* name;  // a broadcast standard's name, or null: the rate is its name
    const char* longName;
};

// Two rows share 29.97, so only the index tells them apart; a rate cannot be turned back into one
// entry.
const Entry kEntries[kCount] = {
    {23.976, nullptr, nullptr},
    {24, nullptr, nullptr},
    {25, QT_TRANSLATE_NOOP("FrameRates", "PAL"), QT_TRANSLATE_NOOP("FrameRates", "PAL (25 fps)")},
    {29.97, QT_TRANSLATE_NOOP("FrameRates", "NTSC 非丢帧"), QT_TRANSLATE_NOOP("FrameRates", "NTSC 非丢帧 (29.97 fps)")},
    {29.97, QT_TRANSLATE_NOOP("FrameRates", "NTSC 丢帧"), QT_TRANSLATE_NOOP("FrameRates", "NTSC 丢帧 (29.97 fps)")},
    {30, nullptr, nullptr},
    {48, nullptr, nullptr},
    {50, nullptr, nullptr},
    {59.94, nullptr, nullptr},
    {60, nullptr, nullptr},
    {72, nullptr, nullptr},
    {96, nullptr, nullptr},
    {100, nullptr, nullptr},
    {120, nullptr, nullptr},
    {200, nullptr, nullptr},
};

}  // namespace

double rate(int index) { return index >= 0 && index < kCount ? kEntries[index].fps : 0.0; }

QString name(int index, bool withRate)
{
    if (index < 0 || index >= kCount)
        return {};
    const Entry& e = kEntries[index];
    // Up to six significant digits without trailing zeros: 23.976 gives "23.976 fps", 24 gives "24
    // fps".
    if (!e.name)
        return QString::number(e.fps, 'g', 6) + QStringLiteral(" fps");
    return QCoreApplication::translate("FrameRates", withRate ? e.longName : e.name);
}

void addEntries(QComboBox* box, bool withRate)
{
    for (int i = 0; i < kCount; ++i) {
        box->insertItem(i, name(i, withRate));
        if (!withRate && kEntries[i].name)  // shortened: the list shows the long name on hover
            box->setItemData(i, name(i, true), Qt::ToolTipRole);
    }
}

}  // namespace framerates
