/*
 * Builds one KeyFrameData for tests by pushing a running number sequence into its members in a
 * fixed order. One generator feeds nearly all pushes, so adding, removing or moving one changes
 * the values drawn after it. The numbers are arbitrary: four-value entries are not normalised.
 */
#pragma once
// Frames and headers filled the way the recording path fills them, for the take tests and benches.

#include "actor/KeyFrameData.h"

#include <cstdint>

// A frame with every member at the count the output step writes (member 29: `trackers` trackers),
// values derived from `seed` so two frames differ.
inline KeyFrameData makeSampleFrame(double time, uint32_t seed = 1, int trackers = 0)
{
    KeyFrameData k;
    k.time = time;
    // The start lies in 0 to 0.999: seed 1 gives 0.001, and the first value drawn is 0.0147.
    // Passing 1 subtracts 2, so values stay between -1 and 1. With the other uses of seed below,
    // the content repeats every 3000 seeds.
    float v = static_cast<float>(seed % 1000) * 0.001f;
    auto next = [&v]() { v += 0.0137f; if (v > 1.0f) v -= 2.0f; return v; };
    for (int i = 0; i < 23; ++i) {
        k.pushMember0(next(), next(), next(), next());
        k.pushMember2(next(), next(), next(), next());
        k.pushMember4(next(), next(), next());
    }
    k.pushMember5(next(), next(), next(), next(), next(), next());
    k.pushMember7(static_cast<uint8_t>(seed & 1), 1);
    // Runs from -3 down to -7; seed 7 gives -5.
    k.pushMember8(static_cast<int16_t>(-3 - static_cast<int>(seed % 5)), 7);
    k.pushMember9(-1, static_cast<int16_t>(seed % 300));
    k.pushMember10(next(), next(), next(), next(), next(), next());
    k.pushMember11(next(), next(), next(), next(), next(), next());
    k.pushMember12(next(), next());
    k.pushMember13(next(), next());
    k.pushMember6(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 17; ++i) {
        k.pushMember14(next(), next(), next(), next());
        k.pushMember15(next(), next(), next());
        k.pushMember16(next(), next(), next());
        k.pushMember17(next(), next(), next());
        k.pushMember19(next(), next(), next());
        k.pushMember18(next(), next(), next());
        k.pushMember20(next(), next(), next(), next());
    }
    for (int i = 0; i < 53; ++i) {
        k.pushMember1(next(), next(), next(), next());
        k.pushMember22(next(), next(), next(), next());
        k.pushMember24(next(), next(), next());
        k.pushMember23(next(), next(), next());
    }
    for (int i = 0; i < 52; ++i) {
        k.pushMember25(next(), next(), next(), next());
        k.pushMember26(next(), next(), next());
        k.pushMember27(next());
    }
    k.pushMember28(next(), next(), next());
    // Zero trackers leave member 29 empty. Each tracker draws three values, so the count also
    // shifts what members 30 to 32 receive.
    for (int i = 0; i < trackers; ++i)
        k.pushMember29(next(), next(), next(), 1, 0, 0, 0);
    for (int i = 0; i < 32; ++i) {
        k.pushMember30(next(), next(), next(), next());
        k.pushMember31(next(), next(), next(), next());
    }
    for (int i = 0; i < 30; ++i)
        k.pushMember32(next(), next(), next());
    return k;
}
