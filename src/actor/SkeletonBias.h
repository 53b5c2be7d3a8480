#pragma once
// Per-template skeleton bias of the pose stream: for six character rest poses, three angles per
// bone of the 53-bone skeleton, and for the two A-pose templates the arm triple (0, 0, -a) of the
// configured arm angle a.
// Threads: rows are filled at construction and never change; the arm triples are rewritten by
// initAPose/initAPoseThumbOpen on the GUI thread while the stream may read them from the pose
// thread, so they sit under a mutex and are read by value.

#include <QObject>
#include <QString>

#include <array>
#include <mutex>

struct BiasRowText
{
    const char* x;
    const char* y;
    const char* z;
};

class skeletonBias : public QObject
{
    Q_OBJECT
public:
    enum Template { TPose = 0, TPoseThumbOpen = 1, APose = 2, APoseThumbOpen = 3, AdobeMixamo = 4, SkMannequin = 5 };
    static constexpr int TemplateCount = 6;
    static constexpr int BoneCount = 53;
    static const char* const TemplateNames[TemplateCount];  // "T-Pose", ... "SK_Mannequin"

    struct BiasRow
    {
        QString name;
        std::array<float, 3> angles{0, 0, 0};
    };
    struct BiasSet
    {
        std::array<BiasRow, BoneCount> rows;
        std::array<float, 3> armTriple{0, 0, 0};
    };

    explicit skeletonBias(QObject* parent = nullptr);

    // Refill template 2 (3) and recompute its arm triple from the setting.
    void initAPose();
    void initAPoseThumbOpen();
    // The same with a given arm angle in degrees.
    void initAPose(int armAngleDeg);
    void initAPoseThumbOpen(int armAngleDeg);

    // Angles of a bone row; zeros for an index out of range.
    std::array<float, 3> getBias(int templateIndex, int bone) const;
    QString getBoneName(int templateIndex, int bone) const;
    std::array<float, 3> getArmTriple(int templateIndex) const;

private:
    void fill(int templateIndex);
    static int configuredArmAngle();

    std::array<BiasSet, TemplateCount> m_sets;
    mutable std::mutex m_armMutex;
};
