/*
 * Strips the "&" mnemonic marks from interface texts, either as drawn or as a plain command name.
 */
#include "core/MnemonicText.h"

QString drawnText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // The pair branch consumes both marks at once, so "&&&x" gives "&x".
        if (text[i] != QLatin1Char('&'))
            out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
            out += text[++i];
    }
    return out;
}

QString withoutMnemonic(const QString& text)
{
    const int n = text.size();
    // The length test keeps n - 4 in range; "打开(&O)" has n = 6, so the first 2 characters remain.
    if (n >= 4 && (text.endsWith(QLatin1Char(')')) || text.endsWith(QChar(0xFF09))) &&
        text.at(n - 3) == QLatin1Char('&') && (text.at(n - 4) == QLatin1Char('(') || text.at(n - 4) == QChar(0xFF08)))
        return text.left(n - 4);
    return drawnText(text);
}
