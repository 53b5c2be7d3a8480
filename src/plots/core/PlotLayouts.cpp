#include "plots/core/PlotLayouts.h"

#include "plots/core/PlotRequests.h"

#include <map>

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF,
                   kOrchid = 0xBA55D3, kBlack = 0x000000;

PlotLayoutSpec layout(int number, const QStringList& names, const char* label, double lo, double hi,
                      bool setsFont = true)
{
    static const uint32_t pens[] = {kRed, kGreen, kBlue, kMagenta, kOrchid, kBlack};
    PlotLayoutSpec s;
    s.number = number;
    for (int i = 0; i < names.size(); ++i)
        s.graphs.push_back({names[i], pens[i % 6]});
    s.label = QString::fromLatin1(label);
    s.lower = lo;
    s.upper = hi;
    s.setsLabelFont = setsFont;
    return s;
}

const std::map<int, PlotLayoutSpec>& layouts()
{
    static const std::map<int, PlotLayoutSpec> table = [] {
        const QStringList padded = {"  X ", "  Y ", "  Z ", "MOD "};
        const QStringList xyz = {"X ", "Y ", "Z "};
        const QStringList plain = {"X", "Y", "Z", "MOD"};
        const QStringList footAll = {"X", "Y", "Z", "MOD", "Condition", "Phase"};
        std::map<int, PlotLayoutSpec> t;
        for (const PlotLayoutSpec& s : {
                 layout(0, padded, "Accel/g", -35, 35),
                 layout(1, padded, "LAccel/g", -35, 35),
                 layout(2, xyz, "Gyro/Degree/s", -4500, 4500),
                 layout(3, {"W ", "X ", "Y ", "Z "}, "Quaternion", -1.2, 1.2, false),
                 layout(4, padded, "Mag/Gauss", -2, 2),
                 layout(5, {"Roll ", "Pitch ", "Yaw ", "MOD "}, "Euler/Degree", -185, 185),
                 layout(7, {"Angle "}, "Skeleton Vector Angle/Degree", -10, 370),
                 layout(8, xyz, "Location/m", -16, 16, false),
                 layout(9, xyz, "Center of Mass/m", -10, 10),
                 layout(10, {"1", "2", "3", "4", "5"}, "Blend", 0, 4096),
                 layout(11, {" "}, "Pressure/Pa", 100500, 101000),
                 layout(13, {"FootCondition", "FootPhase"}, "Condition/Phase", -1, 5),
                 layout(16, plain, "Velocity m/s", -5, 5),
                 layout(17, plain, "Distance m", -5, 5),
                 layout(18, footAll, "Velocity m/s", -5, 5),
                 layout(19, footAll, "Distance m", -5, 5),
                 layout(20, {"Bend forward and extend back", "Left and right side corner ", "Rotating"},
                        "Degree", -180, 180)})
            t.emplace(s.number, s);
        return t;
    }();
    return table;
}

}  // namespace

const PlotLayoutSpec* plotLayoutSpec(int number)
{
    const auto& t = layouts();
    const auto it = t.find(number);
    return it == t.end() ? nullptr : &it->second;
}

QStringList replayCaptions(int plotType)
{
    switch (plotType) {
    case 38: case 39: case 41: return {"  X ", "  Y ", "  Z ", "MOD "};
    case 40: return {"X ", "Y ", "Z "};
    case 42: return {"W ", "X ", "Y ", "Z "};
    case 43: case 46: case 47: case 48: case 49: case 50: case 51: return {"Roll ", "Pitch ", "Yaw ", "MOD "};
    case 52: return {"Angle "};
    case 53: case 54: return {"X ", "Y ", "Z "};
    case 31: return {"Condition: ", "Phase: "};
    case 55: return {"Bend forward and extend back ", "Left and right side corner ", "Rotating "};
    // No captions of their own: the labels the live charts of the same layouts show.
    case 32: case 33: case 45: return {"X ", "Y ", "Z ", "MOD"};
    case 34: case 35: return {"X ", "Y ", "Z ", "MOD", "Condition", "Phase"};
    case 44: return {"Roll ", "Pitch ", "Yaw ", "MOD "};
    }
    return {};
}
