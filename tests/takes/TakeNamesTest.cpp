// Names of new takes: every file system takes them (bounded in UTF-8 bytes, characters that some
// refuse replaced, one normal form), and what the user named stays readable.
#include "takes/TakeFiles.h"

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

namespace {

const QDateTime kWhen(QDate(2026, 12, 17), QTime(10, 15, 0));

int bytes(const QString& s)
{
    return s.toUtf8().size();
}

}  // namespace

TEST(TakeNames, CleanedAndBoundedForEveryFileSystem)
{
    const QString e = QString::fromUtf8("e\xCC\x81");     // e + combining acute: NFC é
    const QString cjk = QString::fromUtf8("\xE6\xBC\xA2");  // 漢, three bytes
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");  // 🎬, four bytes, a surrogate pair
    const struct
    {
        const char* what;
        QString name;
        QString actor;
        QString expected;  // empty: only bounded and checked below
    } cases[] = {
        {"plain", QStringLiteral("Scene 7"), QStringLiteral("Anna"), QStringLiteral("20261217_101500_Scene 7_Anna.RAW")},
        {"no name", QString(), QStringLiteral("Anna"), QStringLiteral("20261217_101500_Anna.RAW")},
        {"refused ASCII", QStringLiteral("a:b*c?d\"e<f>g|h/i\\j"), QStringLiteral("x"),
         QStringLiteral("20261217_101500_a_b_c_d_e_f_g_h_i_j_x.RAW")},
        {"control, format, separators", QString::fromUtf8("a\tb\x7F" "c\xE2\x80\x8F" "d\xE2\x80\xA8" "e\xE2\x80\xA9" "f\xEF\xBB\xBF"),
         QStringLiteral("x"), QStringLiteral("20261217_101500_a_b_c_d_e_f__x.RAW")},
        {"NFC", QStringLiteral("Caf") + e, QStringLiteral("x"), QString::fromUtf8("20261217_101500_Caf\xC3\xA9_x.RAW")},
        {"long CJK name, CJK actor", cjk.repeated(120), cjk.repeated(30), {}},
        {"long actor alone", QString(), cjk.repeated(200), {}},
        {"emoji at the cut", emoji.repeated(100), QStringLiteral("Anna"), {}},
        {"combining marks at the cut", e.repeated(200), QStringLiteral("Anna"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fileName = newTakeFileName(kWhen, c.name, c.actor);
        if (!c.expected.isEmpty())
            EXPECT_EQ(fileName, c.expected);
        EXPECT_LE(bytes(fileName), kMaxFileNameBytes - kTakeNumberingBytes);
        EXPECT_TRUE(fileName.startsWith(QStringLiteral("20261217_101500_")));
        EXPECT_TRUE(fileName.endsWith(QStringLiteral(".RAW")));
        EXPECT_EQ(fileName, fileName.normalized(QString::NormalizationForm_C));
        // Whole characters only: the UTF-8 round trip is lossless and no surrogate is left alone.
        EXPECT_EQ(QString::fromUtf8(fileName.toUtf8()), fileName);
        for (int i = 0; i < fileName.size(); ++i) {
            if (fileName[i].isHighSurrogate())
                EXPECT_TRUE(i + 1 < fileName.size() && fileName[i + 1].isLowSurrogate()) << i;
            else
                EXPECT_FALSE(fileName[i].isLowSurrogate() && (i == 0 || !fileName[i - 1].isHighSurrogate())) << i;
        }
    }
    // The shortened name of a long CJK take keeps the actor's name whole.
    EXPECT_TRUE(newTakeFileName(kWhen, cjk.repeated(120), cjk.repeated(30)).endsWith(cjk.repeated(30) + QStringLiteral(".RAW")));
    // Marks go with their letter: no cut leaves a mark without it (NFD input without NFC form).
    const QString q = QString::fromUtf8("q\xCC\x81");  // q + acute: no composed form
    const QString cut = newTakeFileName(kWhen, q.repeated(200), QStringLiteral("A"));
    const int nameEnd = cut.lastIndexOf(QStringLiteral("_A.RAW"));
    ASSERT_GT(nameEnd, 0);
    EXPECT_NE(cut[nameEnd - 1], QChar('q')) << "a letter lost its mark";
    EXPECT_TRUE(cut[nameEnd - 1].isMark());
}
