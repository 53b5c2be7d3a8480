/*
 * Answers two lookups for the charts: the fixed description of a layout by its number, and the
 * caption texts of a replay type. The descriptions are built once, on the first lookup, into a
 * table that never changes afterwards, so callers on different threads can read it without a lock.
 * The two lookups treat text differently: a layout holds source strings that are marked for
 * translation but not yet translated, while worded captions go through plotText and come back in
 * the current language.
 */
#include "plots/core/PlotLayouts.h"

#include "plots/core/PlotRequests.h"

#include <map>

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF,
                   kOrchid = 0xBA55D3, kBlack = 0x000000;

// Names and pens are paired by position, so the order of the names decides the colours.
PlotLayoutSpec layout(int number, const QStringList& names, const char* label, double lo, double hi,
                      bool setsFont = true)
{
    static const uint32_t pens[] = {kRed, kGreen, kBlue, kMagenta, kOrchid, kBlack};
    PlotLayoutSpec s;
    s.number = number;
    // The sixth graph of layout 18 (index 5) gets black; a seventh would wrap round to red instead
    // of reading past the pens.
    for (int i = 0; i < names.size(); ++i)
        s.graphs.push_back({names[i], pens[i % 6]});
    s.label = QString::fromUtf8(label);
    s.lower = lo;
    s.upper = hi;
    s.setsLabelFont = setsFont;
    return s;
}

const std::map<int, PlotLayoutSpec>& layouts()
{
    // A static local is initialised once even when several threads arrive together, so the first
    // lookup needs no guard of its own.
    static const std::map<int, PlotLayoutSpec> table = [] {
        const QStringList padded = {"  X ", "  Y ", "  Z ", "MOD "};
        const QStringList xyz = {"X ", "Y ", "Z "};
        const QStringList plain = {"X", "Y", "Z", "MOD"};
        const QStringList footAll = {"X", "Y", "Z", "MOD", QT_TRANSLATE_NOOP("PlotText", "状态"),
                                     QT_TRANSLATE_NOOP("PlotText", "相位")};
        std::map<int, PlotLayoutSpec> t;
        // The map key is taken from the spec itself, so key and number cannot disagree. emplace
        // keeps the first entry of a repeated number and drops the later one silently.
        for (const PlotLayoutSpec& s : {
                 layout(0, padded, QT_TRANSLATE_NOOP("PlotText", "加速度/g"), -35, 35),
                 layout(1, padded, QT_TRANSLATE_NOOP("PlotText", "线加速度/g"), -35, 35),
                 layout(2, xyz, QT_TRANSLATE_NOOP("PlotText", "角速度/(°/s)"), -4500, 4500),
                 layout(3, {"W ", "X ", "Y ", "Z "}, QT_TRANSLATE_NOOP("PlotText", "四元数"), -1.2, 1.2, false),
                 layout(4, padded, QT_TRANSLATE_NOOP("PlotText", "磁场/Gauss"), -2, 2),
                 layout(5,
                        {QT_TRANSLATE_NOOP("PlotText", "横滚 "), QT_TRANSLATE_NOOP("PlotText", "俯仰 "),
                         QT_TRANSLATE_NOOP("PlotText", "航向 "), "MOD "},
                        QT_TRANSLATE_NOOP("PlotText", "欧拉角/°"), -185, 185),
                 layout(7, {QT_TRANSLATE_NOOP("PlotText", "角度 ")}, QT_TRANSLATE_NOOP("PlotText", "骨骼向量角/°"), -10, 370),
                 layout(8, xyz, QT_TRANSLATE_NOOP("PlotText", "位置/m"), -16, 16, false),
                 layout(9, xyz, QT_TRANSLATE_NOOP("PlotText", "重心/m"), -10, 10),
                 layout(10, {"1", "2", "3", "4", "5"}, QT_TRANSLATE_NOOP("PlotText", "弯曲"), 0, 4096),
                 layout(11, {" "}, QT_TRANSLATE_NOOP("PlotText", "气压/Pa"), 100500, 101000),
                 layout(13, {QT_TRANSLATE_NOOP("PlotText", "足部状态"), QT_TRANSLATE_NOOP("PlotText", "足部相位")},
                        QT_TRANSLATE_NOOP("PlotText", "状态/相位"), -1, 5),
                 layout(16, plain, QT_TRANSLATE_NOOP("PlotText", "速度 m/s"), -5, 5),
                 layout(17, plain, QT_TRANSLATE_NOOP("PlotText", "距离 m"), -5, 5),
                 layout(18, footAll, QT_TRANSLATE_NOOP("PlotText", "速度 m/s"), -5, 5),
                 layout(19, footAll, QT_TRANSLATE_NOOP("PlotText", "距离 m"), -5, 5),
                 layout(20, {QT_TRANSLATE_NOOP("PlotText", "前屈后伸"), QT_TRANSLATE_NOOP("PlotText", "左右侧屈 "),
                         QT_TRANSLATE_NOOP("PlotText", "旋转")},
                        QT_TRANSLATE_NOOP("PlotText", "角度/°"), -180, 180)})
            t.emplace(s.number, s);
        return t;
    }();
    return table;
}

}  // namespace

// The pointer leads into the static table, so it stays valid between calls and is not the caller's
// to free.
const PlotLayoutSpec* plotLayoutSpec(int number)
{
    const auto& t = layouts();
    const auto it = t.find(number);
    return it == t.end() ? nullptr : &it->second;
}

// The captions must match the graphs of the type's layout in count and order: type 42 uses layout
// 3 and needs four, type 52 uses layout 7 and needs one. Types not listed get an empty list.
QStringList replayCaptions(int plotType)
{
    // These literals carry no marker here because layouts() already marks the same strings, blanks
    // included.
    const QString euler[] = {plotText("横滚 "), plotText("俯仰 "), plotText("航向 "), QStringLiteral("MOD ")};
    switch (plotType) {
    case 38: case 39: case 41: return {"  X ", "  Y ", "  Z ", "MOD "};
    case 40: return {"X ", "Y ", "Z "};
    case 42: return {"W ", "X ", "Y ", "Z "};
    case 43: case 46: case 47: case 48: case 49: case 50: case 51: return {euler[0], euler[1], euler[2], euler[3]};
    case 52: return {plotText("角度 ")};
    case 53: case 54: return {"X ", "Y ", "Z "};
    case 31: return {plotText(QT_TRANSLATE_NOOP("PlotText", "状态: ")), plotText(QT_TRANSLATE_NOOP("PlotText", "相位: "))};
    // The trailing blank is part of the lookup key, so the first and third texts are entries
    // separate from the blankless names in layout 20 and need their own markers.
    case 55: return {plotText(QT_TRANSLATE_NOOP("PlotText", "前屈后伸 ")), plotText("左右侧屈 "), plotText(QT_TRANSLATE_NOOP("PlotText", "旋转 "))};
    // No captions of their own: the labels the live charts of the same layouts show.
    case 32: case 33: case 45: return {"X ", "Y ", "Z ", "MOD"};
    case 34: case 35: return {"X ", "Y ", "Z ", "MOD", plotText("状态"), plotText("相位")};
    case 44: return {euler[0], euler[1], euler[2], euler[3]};
    }
    return {};
}
