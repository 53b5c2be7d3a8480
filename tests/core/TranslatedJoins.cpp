/*
 * Finds the places in C++ source text where two translated texts have nothing but a plus between
 * them. The source is first blanked character for character, so offsets and lines found later
 * still fit it. Regular expressions then collect the calls with literal texts, and the uses of
 * names holding one such text are added. Joins are looked for between neighbours only, so both
 * kinds of term must be in the list before it is sorted by position.
 */
#include "TranslatedJoins.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

// One C string literal, or several side by side (which the compiler and lupdate join).
const QString Literal = QStringLiteral(R"re("(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*)re");
// The arguments that may follow the source text: a comment literal or a null, then a count.
const QString Tail = QStringLiteral(R"re(\s*(?:,\s*()re") + Literal +
                     QStringLiteral(R"re()\s*|,\s*(?:nullptr|NULL|0)\s*)?(?:,[^()]*)?\))re");

int lineAt(const QString& code, int position)
{
    return int(code.left(position).count(QLatin1Char('\n'))) + 1;
}

// The text of a literal as written in the code, with the escapes C++ and lupdate read.
QString decodeLiteral(const QString& literal)
{
    QString text;
    // Each quoted piece is matched on its own, so the space between side-by-side literals drops
    // out: "ab" "cd" gives abcd. An absent comment argument gives an empty text.
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QRegularExpressionMatchIterator it = piece.globalMatch(literal);
    while (it.hasNext()) {
        const QString body = it.next().captured(1);
        for (int i = 0; i < body.size(); ++i) {
            if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
                text += body[i];
                continue;
            }
            const QChar c = body[++i];
            switch (c.unicode()) {
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            default: text += c; break;
            }
        }
    }
    return text;
}

// One translated text in the blanked code, from offset start up to but not including end.
struct Term
{
    int start = 0;
    int end = 0;
    TranslatedText text;
};

// Every tr("...") and QCoreApplication::translate("context", "...") call with a literal text.
std::vector<Term> translationCalls(const QString& code)
{
    // The lookbehind refuses s.tr(, p->tr( and names that merely end in tr, such as str(. One
    // Class:: in front becomes part of the match.
    static const QRegularExpression tr(QStringLiteral(R"re((?<![\w.>])(?:\w+::)?tr\s*\(\s*()re") + Literal +
                                       QStringLiteral(")") + Tail);
    static const QRegularExpression translate(
        QStringLiteral(R"re(\b(?:QCoreApplication|QApplication)::translate\s*\(\s*)re") + Literal +
        QStringLiteral(R"re(\s*,\s*()re") + Literal + QStringLiteral(")") + Tail);
    std::vector<Term> calls;
    // Literal has no capturing group, so in both patterns group 1 is the source text and group 2
    // the comment; the context of translate is matched but not kept.
    for (const QRegularExpression* re : {&tr, &translate}) {
        QRegularExpressionMatchIterator it = re->globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            calls.push_back({int(m.capturedStart()), int(m.capturedEnd()),
                             {decodeLiteral(m.captured(1)), decodeLiteral(m.captured(2)),
                              lineAt(code, int(m.capturedStart()))}});
        }
    }
    return calls;
}

// Uses of a name given one translated text ("const QString show = tr(...);"), up to the name's
// next assignment.
std::vector<Term> namedTranslations(const QString& code, const std::vector<Term>& calls)
{
    static const QRegularExpression assignedName(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*=\s*$)"));
    static const QRegularExpression statementEnd(QStringLiteral(R"(^\s*;)"));
    std::vector<Term> uses;
    for (const Term& call : calls) {
        // The call must be the whole value assigned. In x = tr("a") + tr("b"); neither call gives
        // x a text: no semicolon follows the first, and no equals sign stands directly before the
        // second.
        const QRegularExpressionMatch name = assignedName.match(code.left(call.start));
        if (!name.hasMatch() || !statementEnd.match(code.mid(call.end)).hasMatch())
            continue;
        const QString n = QRegularExpression::escape(name.captured(1));
        // The (?!=) keeps a comparison such as show == other from ending the range. With no later
        // assignment the range runs to the end of the code.
        const QRegularExpression nextAssignment(QStringLiteral(R"(\b)") + n + QStringLiteral(R"(\s*=(?!=))"));
        const int from = call.end;
        int to = int(code.indexOf(nextAssignment, from));
        if (to < 0)
            to = int(code.size());
        const QRegularExpression use(QStringLiteral(R"re((?<![\w.>:]))re") + n + QStringLiteral(R"re(\b)re"));
        QRegularExpressionMatchIterator it = use.globalMatch(code.left(to), from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            uses.push_back({int(m.capturedStart()), int(m.capturedEnd()), call.text});
        }
    }
    return uses;
}

}  // namespace

QString blankComments(const QString& code)
{
    QString out = code;
    const int n = int(code.size());
    auto blank = [&](int from, int to) {
        for (int k = from; k < to && k < n; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    auto identifierChar = [&](int k) { return k >= 0 && (code[k].isLetterOrNumber() || code[k] == QLatin1Char('_')); };
    // R, u8R, uR, UR or LR standing alone opens a raw literal.
    auto rawPrefix = [&](int r) {
        // Walks back to the start of the identifier, so that a longer name ending in R does not
        // count as a prefix.
        int start = r;
        while (identifierChar(start - 1))
            --start;
        const QString word = code.mid(start, r - start + 1);
        return word == QLatin1String("R") || word == QLatin1String("u8R") || word == QLatin1String("uR") ||
               word == QLatin1String("UR") || word == QLatin1String("LR");
    };
    int i = 0;
    while (i < n) {
        const QChar c = code[i];
        const QChar next = i + 1 < n ? code[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            int end = int(code.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int end = int(code.indexOf(QStringLiteral("*/"), i + 2));
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') && rawPrefix(i)) {
            // A raw literal: R"delimiter( ... )delimiter"
            const int open = int(code.indexOf(QLatin1Char('('), i + 2));
            if (open < 0)
                break;
            // The closing mark repeats the delimiter: R"x(a)x" ends at )x". Only the text between
            // the parentheses is blanked, so the literal still stands as a term between its
            // neighbours.
            const QString close = QLatin1Char(')') + code.mid(i + 2, open - i - 2) + QLatin1Char('"');
            int end = int(code.indexOf(close, open));
            end = end < 0 ? n : end;
            blank(open + 1, end);
            i = end + int(close.size());
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !identifierChar(i - 1))) {
            // A string or character literal (a quote after a digit is a digit separator).
            int k = i + 1;
            // A backslash takes the next character with it, so \" does not end the literal. A line
            // break does end it, which keeps a stray quote from swallowing the lines below.
            while (k < n && code[k] != c && code[k] != QLatin1Char('\n'))
                k += code[k] == QLatin1Char('\\') ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<TranslatedJoin> findTranslatedJoins(const QString& source)
{
    const QString code = blankComments(source);
    std::vector<Term> terms = translationCalls(code);
    const std::vector<Term> named = namedTranslations(code, terms);
    terms.insert(terms.end(), named.begin(), named.end());
    std::sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) { return a.start < b.start; });

    static const QRegularExpression plus(QStringLiteral(R"(^\s*\+\s*$)"));
    std::vector<TranslatedJoin> joins;
    for (std::size_t k = 1; k < terms.size(); ++k) {
        const Term& left = terms[k - 1];
        const Term& right = terms[k];
        // Overlapping terms have no text between them to test.
        if (right.start < left.end)
            continue;
        const QString between = code.mid(left.end, right.start - left.end);
        // Comments are blanks by now, so one beside the plus does no harm, while any other operand
        // between the terms rules the pair out. In a + b + c the middle text is the right side of
        // one join and the left side of the next.
        if (plus.match(between).hasMatch())
            joins.push_back({lineAt(code, left.end + int(between.indexOf(QLatin1Char('+')))), left.text, right.text});
    }
    return joins;
}
