#pragma once
// Whole-body centre of mass of one solved frame from its 23 output records.

#include "solver/MathCalculate.h"
#include "solver/SegmentRecords.h"

#include <array>
#include <vector>

class CenterOfMass {
public:
    struct Entry {
        int a = 0;              // first point
        int b = 0;              // second point
        float centre[3] = {0.0f, 0.0f, 0.0f};  // segment centre of the last calculation
        float massPercent = 0.0f;
        float centrePercent = 0.0f;  // distance of the centre from a towards b, per cent
    };

    CenterOfMass();
    // The centre of mass in the frame of the records' positions; (0, 0, 0) when the vector does not
    // hold the 23 records.
    std::array<float, 3> calculate(const std::vector<boneOutput> &outputs);

    std::array<Entry, 15> table;

private:
    mathCalculate m_math;
};
