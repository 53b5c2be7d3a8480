/*
 * Builds the button style sheets from three shared colours and per-style text fragments, and holds
 * the Chinese colour names. Each sheet is made once during static initialisation: a helper opens
 * the first rule, then alternates colour triples with the fragments it is given. The fragments
 * carry the rest of the CSS, including the selectors of the later rules, so a fragment and the
 * helper's colour order must be changed together.
 */
#include "core/tables/StyleSheets.h"

#include "core/tables/TableInit.h"

namespace {
// Colour channels from 0 to 255, written in decimal into the sheets.
struct Rgb
{
    int r, g, b;
};
// The three colours are constexpr, so they hold their values before the dynamic initialisation
// below reads them. Changing one recolours each sheet that uses it.
constexpr Rgb NormalColor{0, 122, 204};
constexpr Rgb HoverColor{0, 64, 115};
constexpr Rgb PressedColor{85, 170, 255};

// "r, g,b": a blank after the first comma only.
QString rgbText(const Rgb& c)
{
    // NormalColor gives "0, 122,204".
    return QString::number(c.r) + QStringLiteral(", ") + QString::number(c.g) + QStringLiteral(",")
         + QString::number(c.b);
}

// Each fragment starts with the ")" that closes the preceding rgb( and, except for the third, ends
// with the rgb( that the next colour completes. The rules come out as normal, hover, pressed. A
// pressed button is usually hovered too, and of equally specific rules the last one wins, so
// pressed must stay after hover.
QString pushButtonStyle(const char* first, const char* second, const char* third)
{
    return QStringLiteral("QPushButton{background-color:rgb(") + rgbText(NormalColor)
         + QString::fromLatin1(first) + rgbText(HoverColor) + QString::fromLatin1(second)
         + rgbText(PressedColor) + QString::fromLatin1(third);
}

// Takes two colours only: the second fragment ends the sheet and brings its own fixed grey for the
// checked state. That rule follows hover, so a checked button stays grey under the mouse.
QString toolButtonStyle(const char* first, const char* second)
{
    return QStringLiteral("QToolButton{background-color:rgb(") + rgbText(NormalColor)
         + QString::fromLatin1(first) + rgbText(HoverColor) + QString::fromLatin1(second);
}
} // namespace

// The only push button sheet with bold 15px text; the other two use 14px at normal weight.
const QString PushButtonStyleRadius5 KINO_TABLE_INIT = pushButtonStyle(
    "); color: white;   border-radius: 5px;  border: 0px groove gray; border-style: outset;"
    "font-size:15px;font:bold; }QPushButton:hover{background-color:rgb(",
    "); color: white;border-radius: 5px; }QPushButton:pressed{background-color:rgb(",
    "); border-style: inset;border-radius: 5px; }");

const QString PushButtonStyleRadius2 KINO_TABLE_INIT = pushButtonStyle(
    ");color: white;   border-radius: 2px;  border: 0px groove gray; border-style: outset;"
    "font-size:14px; }QPushButton:hover{background-color:rgb(",
    "); color: white;border-radius: 2px; }QPushButton:pressed{background-color:rgb(",
    "); border-style: inset;border-radius: 2px; }");

const QString PushButtonStyleRadius1 KINO_TABLE_INIT = pushButtonStyle(
    ");color: white;   border-radius: 1px;  border: 0px groove gray; border-style: outset;"
    "font-size:14px; }QPushButton:hover{background-color:rgb(",
    "); color: white;border-radius: 1px; }QPushButton:pressed{background-color:rgb(",
    "); border-style: inset;border-radius: 1px; }");

const QString ToolButtonStyleRadius5 KINO_TABLE_INIT = toolButtonStyle(
    ");color: white;   border-radius: 5px;  border: 0px groove gray; border-style: outset;"
    "font-size:15px;font:bold; }QToolButton:hover{background-color:rgb(",
    "); color: white;border-radius: 5px; }QToolButton:checked {\tbackground: #CCCCCC;}");

// Differs from ToolButtonStyleRadius5 in the corner radius alone, which appears in both the normal
// and the hover rule.
const QString ToolButtonStyleRadius1 KINO_TABLE_INIT = toolButtonStyle(
    ");color: white;   border-radius: 1px;  border: 0px groove gray; border-style: outset;"
    "font-size:15px;font:bold; }QToolButton:hover{background-color:rgb(",
    "); color: white;border-radius: 1px; }QToolButton:checked {\tbackground: #CCCCCC;}");

// The colour names are shown by the colour dialog, which translates them in its context.
const std::array<std::string, ActorColorCount> ColorNamesZh23 KINO_TABLE_INIT = makeStringTable({
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "红色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "黄色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "蓝色"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "绿色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "白色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "橙色"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "紫色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "灰色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "黑色"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "褐色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "粉红"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "玫红"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "湖绿"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "米白"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "墨绿"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "姜黄"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "浅绿"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "浅蓝"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "深紫"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "浅橙"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "金色"),
    QT_TRANSLATE_NOOP("actorColorSelectDialog", "银色"), QT_TRANSLATE_NOOP("actorColorSelectDialog", "酒红")});
