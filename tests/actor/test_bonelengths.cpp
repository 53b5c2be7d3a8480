/*
 * Checks the twelve-entry bone length list in both directions. Lengths are turned into a table of
 * 66 joint positions and measured back out of it, and they are also written to XML and parsed
 * again. The default list is the common reference: the table tests build on it, and the file tests
 * compare what they read with it. Bad lists and bad documents have to be refused, and a refused
 * document must leave the caller's list as it was.
 */
#include "actor/BoneLengthFile.h"
#include "solver/BoneLengths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

BoneLengthList defaults()
{
    BoneLengthList l;
    getDefaultBoneLengths(l);
    return l;
}

// A tolerance of 0 demands equality, which the mirror checks use; the default 1e-4 matches the
// four decimals of the expected positions.
void expectNear(const osg::Vec3f& v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x(), x, tol);
    EXPECT_NEAR(v.y(), y, tol);
    EXPECT_NEAR(v.z(), z, tol);
}

}  // namespace

TEST(BoneLengths, DefaultTableSpotValues)
{
    JointPositionTable t;
    initDefaultJointPositions(t);
    ASSERT_EQ(t.size(), 66u);
    expectNear(t[0], 0, 0, 0.9158f);
    expectNear(t[5], 0, 0, 1.4582f);
    expectNear(t[7], 0, 0, 1.7501f);
    expectNear(t[8], 0.03f, 0, 1.4282f);
    expectNear(t[9], 0.1575f, 0, 1.4282f);
    expectNear(t[11], 0.6973f, 0, 1.4282f);
    expectNear(t[37], 0.8823f, 0, 1.4282f);
    expectNear(t[42], 0.7745f, 0.04f, 1.4282f);
    expectNear(t[20], 0.095f, -0.2499f, 0);
    for (int j = 0; j < 66; ++j)
        EXPECT_TRUE(t[j].valid()) << j;
    // Joints 12 to 15 mirror 8 to 11 across x = 0: joint 8 sits at x = 0.03, so joint 12 must be
    // at -0.03 with the same y and z. The two loops below do the same with offsets 5 and 20.
    for (int j = 12; j <= 15; ++j)
        expectNear(t[j], -t[j - 4].x(), t[j - 4].y(), t[j - 4].z(), 0);
    for (int j = 21; j <= 25; ++j)
        expectNear(t[j], -t[j - 5].x(), t[j - 5].y(), t[j - 5].z(), 0);
    for (int j = 46; j <= 65; ++j)
        expectNear(t[j], -t[j - 20].x(), t[j - 20].y(), t[j - 20].z(), 0);
    EXPECT_NE(t[26], osg::Vec3f(0, 0, 0));
}

TEST(BoneLengths, RoundTripOverTable)
{
    const BoneLengthList lists[] = {
        defaults(),
        {0.22f, 0.11f, 0.60f, 0.22f, 0.50f, 0.42f, 0.08f, 0.28f, 0.38f, 0.34f, 0.27f, 0.20f},
        {0.17f, 0.08f, 0.45f, 0.16f, 0.36f, 0.30f, 0.06f, 0.21f, 0.28f, 0.25f, 0.19f, 0.0852f},
    };
    for (const auto& l : lists) {
        QString why;
        ASSERT_TRUE(checkBoneLengths(l, &why)) << why.toStdString();
        JointPositionTable t;
        buildJointPositions(l, t);
        ASSERT_TRUE(isValidJointTable(t));
        BoneLengthList back;
        computeBoneLengths(t, back);
        // Lengths come back as differences and distances of float positions, so rounding keeps
        // them from being bit-equal to the input.
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(back[i], l[i], 2e-6f) << i;
        EXPECT_FLOAT_EQ(t[0].z(), hipHeight(l));
    }
}

TEST(BoneLengths, RejectsListsThatBreakTheSkeleton)
{
    BoneLengthList l = defaults();
    l[11] = 0.08f;  // hand too short for the finger bases
    EXPECT_FALSE(checkBoneLengths(l));
    l = defaults();
    l[3] = 0.0f;
    EXPECT_FALSE(checkBoneLengths(l));
    l = defaults();
    // Comparisons with NaN are false, so a check written only as "reject if not above zero" by
    // means of <= would let it through.
    l[5] = std::nanf("");
    EXPECT_FALSE(checkBoneLengths(l));
    // Twelve zeros have the right count but no usable length; the next list has usable values but
    // one entry too few.
    EXPECT_FALSE(checkBoneLengths(BoneLengthList(12, 0.0f)));
    EXPECT_FALSE(checkBoneLengths(BoneLengthList(11, 0.2f)));
}

TEST(BoneLengthFile, WrittenTextAndReadBack)
{
    // The text holds each length times 100 with two decimals: the default hand of 0.185 is written
    // as 18.50.
    const QString text = boneLengthDocumentText(defaults());
    const char* values[] = {"19.63", "9.56", "54.24", "19.00", "44.34", "36.74",
                            "10.50", "24.99", "31.50", "31.32", "22.66", "18.50"};
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BonesLength>\n <BoneLength "));
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(text.contains(QString("index=\"%1\"").arg(i)));
        EXPECT_TRUE(text.contains(QString("value=\"%1\"").arg(values[i]))) << values[i];
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("a.mcc");
    ASSERT_EQ(writeBoneLengthFile(path, defaults()), BoneLengthFileStatus::Ok);
    BoneLengthList back;
    ASSERT_EQ(readBoneLengthFile(path, back), BoneLengthFileStatus::Ok);
    // Two decimals in the text round by at most 0.005, which is 5e-5 once divided by 100.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(back[i], defaults()[i], 5e-5f);
    // Written again from what was read: byte-identical.
    const QString path2 = dir.filePath("b.mcc");
    ASSERT_EQ(writeBoneLengthFile(path2, back), BoneLengthFileStatus::Ok);
    QFile a(path), b(path2);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(BoneLengthFile, ReverseOrderAndShortValuesReadTheSame)
{
    // Entries are matched by their index attribute, not by position, so reversed elements, swapped
    // attributes and an XML comment change nothing. "19" and "10.5" must parse like the written
    // "19.00" and "10.50".
    QString doc = "<?xml version=\"1.0\"?><BonesLength><!-- note -->";
    const char* values[] = {"19.63", "9.56", "54.24", "19", "44.34", "36.74",
                            "10.5", "24.99", "31.50", "31.32", "22.66", "18.50"};
    for (int i = 11; i >= 0; --i)
        doc += QString("<BoneLength value=\"%1\" index=\"%2\"/>").arg(values[i]).arg(i);
    doc += "</BonesLength>";
    BoneLengthList l;
    ASSERT_EQ(parseBoneLengthDocument(doc.toUtf8(), l), BoneLengthFileStatus::Ok);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(l[i], defaults()[i], 5e-5f);
}

TEST(BoneLengthFile, BadFilesAreRefusedAndLeaveTheList)
{
    // Supplies valid entries for indexes 0 to 10, so the argument alone decides the result. An
    // entry with index 12 makes twelve elements, yet index 11 is still without a value.
    auto docWith = [](const QString& replaceIndex11) {
        QString doc = "<BonesLength>";
        for (int i = 0; i < 11; ++i)
            doc += QString("<BoneLength index=\"%1\" value=\"20.00\"/>").arg(i);
        doc += replaceIndex11 + "</BonesLength>";
        return doc.toUtf8();
    };
    const struct {
        const char* name;
        QByteArray text;
        BoneLengthFileStatus expected;
    } cases[] = {
        {"short", docWith(""), BoneLengthFileStatus::InvalidLength},
        {"index 12", docWith("<BoneLength index=\"12\" value=\"20\"/>"), BoneLengthFileStatus::InvalidLength},
        {"negative index", docWith("<BoneLength index=\"-1\" value=\"20\"/>"), BoneLengthFileStatus::InvalidLength},
        {"non-numeric value", docWith("<BoneLength index=\"11\" value=\"abc\"/>"), BoneLengthFileStatus::InvalidLength},
        {"non-numeric index", docWith("<BoneLength index=\"x\" value=\"20\"/>"), BoneLengthFileStatus::InvalidLength},
        {"zero length", docWith("<BoneLength index=\"11\" value=\"0\"/>"), BoneLengthFileStatus::InvalidLength},
        {"broken xml", QByteArray("<BonesLength><BoneLength"), BoneLengthFileStatus::NotXml},
        {"empty", QByteArray(), BoneLengthFileStatus::NotXml},
        {"other root", QByteArray("<ModelConnection/>"), BoneLengthFileStatus::WrongRoot},
    };
    for (const auto& c : cases) {
        // The valid entries of docWith read as 0.20, unlike the defaults, so a parser that stored
        // values before finding the error would fail the comparison below.
        BoneLengthList l = defaults();
        EXPECT_EQ(parseBoneLengthDocument(c.text, l), c.expected) << c.name;
        EXPECT_EQ(l, defaults()) << c.name;
        EXPECT_FALSE(isBoneLengthSuccess(c.expected));
        EXPECT_NE(boneLengthStatusText(c.expected), QString("操作成功")) << c.name;
    }
    BoneLengthList l = defaults();
    EXPECT_EQ(readBoneLengthFile("/nonexistent/x.mcc", l), BoneLengthFileStatus::CannotOpen);
    EXPECT_EQ(writeBoneLengthFile("/nonexistent/dir/x.mcc", l), BoneLengthFileStatus::WriteFailed);
    EXPECT_EQ(boneLengthStatusText(BoneLengthFileStatus::InvalidLength), QString("不合法的骨骼长度"));
}

TEST(BoneLengthFile, Suffix)
{
    EXPECT_EQ(withBoneLengthSuffix("a"), QString("a.mcc"));
    EXPECT_EQ(withBoneLengthSuffix("a.mcc"), QString("a.mcc"));
    // The suffix test is case-sensitive: ".MCC" does not count and gets ".mcc" appended.
    EXPECT_EQ(withBoneLengthSuffix("a.MCC"), QString("a.MCC.mcc"));
}
