#pragma once
// Finds the places where code joins two translated texts with "+": tr("a") + tr("b"), across
// lines, through QObject::tr, Class::tr and QCoreApplication::translate, and through a local name
// that holds one translated text (const QString show = tr("显示"); ... show + tr("加速度")).
// Each side is named by its source text, disambiguation comment and the line of its tr call, which
// is the line lupdate records for it.

#include <QString>

#include <vector>

struct TranslatedText
{
    QString source;
    QString comment;
    int callLine = 0;  // line of the tr or translate call (1-based)
};

struct TranslatedJoin
{
    int line = 0;  // line of the "+"
    TranslatedText left;
    TranslatedText right;
};

/// `code` with its comments and the text inside raw literals turned into blanks; line breaks and
/// the other string and character literals stay.
QString blankComments(const QString& code);

/// The joins in one source file's text.
std::vector<TranslatedJoin> findTranslatedJoins(const QString& code);
