#pragma once
// The graph layouts of a plot area as data: per layout its graphs (name and pen colour), value
// axis label and range, and whether the label font is set. Read-only tables; any thread.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct PlotGraphSpec
{
    QString name;    // leading and trailing blanks are part of it
    uint32_t rgb;    // 0xRRGGBB, 2-pixel pen
};

struct PlotLayoutSpec
{
    int number = -1;
    std::vector<PlotGraphSpec> graphs;
    QString label;
    double lower = 0.0;
    double upper = 0.0;
    bool setsLabelFont = true;  // layouts 3 and 8 keep the label font and colour as they are
};

/// The layout of that number; null for an unused number (6, 12, 14, 15, and outside 0-20).
const PlotLayoutSpec* plotLayoutSpec(int layout);

/// The captions a replay chart puts before its values at the cursor, one per graph (each ends
/// with a blank). Types without captions of their own take the layout's graph names, so every
/// graph is named.
QStringList replayCaptions(int plotType);
