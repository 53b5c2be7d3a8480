#pragma once
// The texts a widget paints itself, for the checks that every text is shown whole. A widget that
// draws texts with a painter offers them as
//     Q_INVOKABLE QVariantList paintedTexts() const;
// one entry per text (paintedText below): the text and the rectangle its glyphs take, in the
// widget's coordinates, laid out by the same code that paints it.

#include <QRect>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

inline QVariantMap paintedText(const QString& text, const QRect& rect)
{
    return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("rect"), rect}};
}
