/*
 * Weighs 15 body segments to find the whole-body centre of mass of one frame. The constructor
 * copies the constant rows into table; calculate picks points out of the output records, works out
 * the head top, then adds up the segment centres by mass share. Each call overwrites the centres
 * kept in table, so one object must not serve two threads at once.
 */
#include "solver/CenterOfMass.h"

namespace {

struct Row {
    int a;
    int b;
    float mass;
    float centre;
};

// Masses and centres are per cent. The masses total 100.01 and the sum is not divided by them, so
// edited rows must still add up to about 100.
const Row kRows[15] = {
    {0, 1, 27.48f, 55.4f},  {1, 2, 16.35f, 50.7f},  {2, 3, 8.2f, 52.7f},   {4, 5, 2.66f, 46.7f},
    {5, 6, 1.56f, 45.3f},   {6, 7, 0.0f, 34.9f},    {8, 9, 2.66f, 46.7f},  {9, 10, 1.56f, 45.3f},
    {10, 11, 0.0f, 34.9f},  {12, 13, 14.1f, 44.2f}, {13, 14, 4.43f, 42.5f}, {14, 15, 1.24f, 45.1f},
    {16, 17, 14.1f, 44.2f}, {17, 18, 4.43f, 42.5f}, {18, 19, 1.24f, 45.1f}};

// Output record index of each of the 20 points (point 3, the head top, is computed).
const int kPointSegment[20] = {0, 4, 5, -1, 12, 13, 14, 14, 8, 9, 10, 10, 19, 20, 21, 22, 15, 16, 17, 18};

} // namespace

CenterOfMass::CenterOfMass()
{
    for (int i = 0; i < 15; ++i) {
        table[static_cast<size_t>(i)].a = kRows[i].a;
        table[static_cast<size_t>(i)].b = kRows[i].b;
        table[static_cast<size_t>(i)].massPercent = kRows[i].mass;
        table[static_cast<size_t>(i)].centrePercent = kRows[i].centre;
    }
}

std::array<float, 3> CenterOfMass::calculate(const std::vector<boneOutput> &outputs)
{
    std::array<float, 3> result{0.0f, 0.0f, 0.0f};
    if (outputs.size() != static_cast<size_t>(kSolverSegmentCount))
        return result;
    float points[20][3];
    for (int p = 0; p < 20; ++p) {
        if (kPointSegment[p] < 0)
            continue;
        const Vec3F &pos = outputs[static_cast<size_t>(kPointSegment[p])].position;
        for (int j = 0; j < 3; ++j)
            points[p][j] = pos[static_cast<size_t>(j)];
    }
    // The head top lies 0.22 along the z axis of record 5, starting from point 2. It must be
    // filled before the table loop, because row {2, 3} reads it.
    const float up[3] = {0.0f, 0.0f, 0.22f};
    float head[3];
    m_math.rotateVector(outputs[5].globalRotation.data(), up, head);
    for (int j = 0; j < 3; ++j)
        points[3][j] = points[2][j] + head[j];

    for (auto &e : table) {
        for (int j = 0; j < 3; ++j) {
            const float a = points[e.a][j];
            const float b = points[e.b][j];
            // With a at height 1.0, b at 1.4 and 55.4 per cent, the centre is at 1.2216; a mass of
            // 27.48 per cent then adds about 0.336 to the result.
            e.centre[j] = a + (b - a) * e.centrePercent / 100.0f;
            result[static_cast<size_t>(j)] += e.centre[j] * e.massPercent / 100.0f;
        }
    }
    return result;
}
