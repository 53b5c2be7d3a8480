#pragma once
// The avatar's constant tables in their compact form, and the normal tables expanded from them.
//
// Every normal table holds the unnormalised face normals of one reference shape; they are not of
// unit length and are not recomputed for the mesh built (the segment node normalises them). The
// compact rows below are expanded by fixed sign and mirror patterns; the foot table is computed
// once from its reference foot.
//
// Decimal factors are kept as written (0.707, not sqrt(0.5)); a coordinate that scales a float by
// one is formed in double and rounded once to float (see scaled() in MeshAssembly.h).

#include "scene/avatar/AvatarTypes.h"

#include <osg/Vec3f>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace avatar::tables {

// ---------------------------------------------------------------------------------------------
// Ring directions shared by the tubes, head, pelvis and shoulders: 16 directions, clockwise from
// the second axis seen from the tube's end. {first, second} factor of direction j.
inline constexpr double kRingDirections[16][2] = {
    {0, 1},          {0.5, 0.866},   {0.707, 0.707},   {0.866, 0.5},   {1, 0},       {0.866, -0.5},
    {0.707, -0.707}, {0.5, -0.866},  {0, -1},          {-0.5, -0.866}, {-0.707, -0.707}, {-0.866, -0.5},
    {-1, 0},         {-0.866, 0.5},  {-0.707, 0.707},  {-0.5, 0.866},
};

// ---------------------------------------------------------------------------------------------
// Trunk and leg tube: ring heights (fractions of the length; ring 10 is the length itself).
inline constexpr double kTubeHeights[10] = {0.03, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
// Arm tube: ring positions 1-9 along x (ring 0 at +0, ring 10 at the length).
inline constexpr double kTenths[10] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};

// Quad normals of the trunk/leg tube: per band the magnitudes A, B, C, D, Z1, Z2, expanded by the
// 16-quad sign pattern (quadPattern below).
inline constexpr float kTubeBands[10][6] = {
    {1.72707f, 6.44428f, 2.04928f, 2.66793f, 1.61107f, 0.833767f},
    {2.41789f, 9.02199f, 2.86899f, 3.7351f, 1.69162f, 0.875456f},
    {2.93601f, 10.9553f, 3.48378f, 4.53548f, 1.36941f, 0.708701f},
    {3.28142f, 12.2441f, 3.89363f, 5.06907f, 0.765258f, 0.39604f},
    {3.45413f, 12.8886f, 4.09856f, 5.33586f, -0.805534f, -0.416884f},
    {3.28143f, 12.2441f, 3.89363f, 5.06907f, -0.765258f, -0.396039f},
    {3.10872f, 11.5997f, 3.6887f, 4.80228f, -2.17494f, -1.12559f},
    {2.5906f, 9.66641f, 3.07392f, 4.00189f, -1.51038f, -0.781656f},
    {2.15883f, 8.05535f, 2.5616f, 3.33491f, -1.25865f, -0.65138f},
    {1.72707f, 6.44428f, 2.04928f, 2.66793f, -1.2083f, -0.625325f},
};

// A z component that differs from its band's pattern in the last digit: band, quads (bit mask),
// value.
struct ZVariant
{
    int band;
    std::uint16_t quads;
    float z;
};
inline constexpr std::uint16_t quadBits(std::initializer_list<int> quads)
{
    std::uint16_t bits = 0;
    for (int q : quads)
        bits = static_cast<std::uint16_t>(bits | (1u << q));
    return bits;
}
inline constexpr ZVariant kTubeVariants[4] = {
    {3, quadBits({2, 6, 10, 14}), 0.396039f},
    {4, quadBits({3, 7, 11}), -0.805535f},
    {4, quadBits({2, 6, 10, 14}), -0.416883f},
    {8, quadBits({2, 6, 10, 14}), -0.651381f},
};

// Ring radius factors (multiples of length / 16), rings 0-10.
inline constexpr float kSpineFactors[11] = {3.2f, 3.7f, 3.6f, 3.5f, 3.4f, 3.3f, 3.5f, 3.6f, 3.8f, 4.1f, 3.2f};
inline constexpr float kNeckFactors[11] = {3.9f, 3.6f, 3.5f, 3.4f, 3.3f, 3.2f, 3.1f, 3.0f, 2.9f, 2.8f, 2.7f};
inline constexpr float kUpperLegFactors[11] = {1.0f, 1.4f, 1.7f, 1.9f, 2.0f, 1.9f, 1.8f, 1.5f, 1.25f, 1.0f, 0.7f};
inline constexpr float kLowerLegFactors[11] = {0.95f, 1.3f, 1.7f, 1.75f, 1.7f, 1.55f, 1.4f, 1.2f, 1.0f, 0.8f, 0.6f};
inline constexpr float kUpperArmFactors[11] = {0.5f, 1.2f, 1.65f, 1.9f, 2.0f, 1.9f, 1.8f, 1.6f, 1.25f, 1.0f, 0.7f};
inline constexpr float kRightForeArmFactors[11] = {1.05f, 1.3f, 1.6f, 1.8f, 1.65f, 1.5f, 1.35f, 1.2f, 1.0f, 0.75f, 0.5f};
inline constexpr float kLeftForeArmFactors[11] = {1.05f, 1.25f, 1.6f, 1.8f, 1.65f, 1.5f, 1.35f, 1.2f, 1.0f, 0.75f, 0.5f};

// ---------------------------------------------------------------------------------------------
// Arm tube quad normals: rows (band, quads, a, p, q) expanded to (a, sy * u, sz * w) with
// (u, w) = (p, q) or (q, p) and the signs by quad (armNormalTable()).
struct ArmRow
{
    int band;
    std::uint16_t quads;
    float a, p, q;
};
inline constexpr std::uint16_t kWideQuads = quadBits({0, 3, 4, 7, 8, 11, 12, 15});
inline constexpr std::uint16_t kNarrowQuads = quadBits({1, 2, 5, 6, 9, 10, 13, 14});
inline constexpr ArmRow kArmRows[42] = {
    {0, kWideQuads, 0.675169f, 0.413589f, 1.54324f},
    {0, kNarrowQuads, 0.349416f, 0.490751f, 0.638902f},
    {1, quadBits({0, 3, 4, 7}), 1.04169f, 0.992614f, 3.70378f},
    {1, quadBits({1, 2, 5, 6}), 0.539099f, 1.1778f, 1.53337f},
    {1, quadBits({8, 11, 12, 15}), 1.27318f, 0.992614f, 3.70378f},
    {1, quadBits({9, 10, 13, 14}), 0.658899f, 1.1778f, 1.53337f},
    {2, quadBits({0, 3, 4, 7}), 0.795734f, 1.36484f, 5.0927f},
    {2, quadBits({1, 2, 5, 6}), 0.411811f, 1.61948f, 2.10838f},
    {2, quadBits({8, 15}), 0.795734f, 0.830264f, 5.40135f},
    {2, quadBits({9, 10, 13, 14}), 0.43677f, 1.71763f, 2.23616f},
    {2, quadBits({11}), 0.843961f, 1.44756f, 5.40135f},
    {2, quadBits({12}), 0.84396f, 1.44756f, 5.40135f},
    {3, quadBits({0, 4}), 0.366521f, 1.57164f, 5.86432f},
    {3, quadBits({1, 2, 5, 6}), 0.189683f, 1.86485f, 2.42783f},
    {3, quadBits({3, 7}), 0.36652f, 1.57164f, 5.86432f},
    {3, quadBits({8, 15}), -0.18326f, 1.03706f, 6.17297f},
    {3, quadBits({9, 13}), -0.099833f, 1.963f, 2.55561f},
    {3, quadBits({10, 14}), -0.0998329f, 1.963f, 2.55561f},
    {3, quadBits({11, 12}), -0.192905f, 1.65436f, 6.17297f},
    {4, quadBits({0, 3, 4}), 0.0f, 1.65436f, 6.17297f},
    {4, quadBits({1, 2, 5, 6}), 0.0f, 1.963f, 2.55561f},
    {4, quadBits({7}), -0.385811f, 1.65436f, 6.17297f},
    {4, quadBits({8, 15}), -0.192906f, 1.92164f, 6.01864f},
    {4, quadBits({9, 13}), -0.0973376f, 1.91393f, 2.49172f},
    {4, quadBits({10, 14}), -0.0973378f, 1.91393f, 2.49172f},
    {4, quadBits({11}), -0.188083f, 1.613f, 6.01864f},
    {4, quadBits({12}), -0.188084f, 1.613f, 6.01864f},
    {5, quadBits({0}), -0.73304f, 1.03706f, 6.17297f},
    {5, quadBits({1, 2, 5, 6}), -0.399332f, 1.963f, 2.55561f},
    {5, quadBits({3, 4}), -0.771621f, 1.65436f, 6.17297f},
    {5, quadBits({7}), -0.38581f, 1.03706f, 6.17297f},
    {5, quadBits({8, 12, 15}), -0.366519f, 1.57164f, 5.86432f},
    {5, quadBits({9, 10, 13, 14}), -0.189683f, 1.86485f, 2.42783f},
    {5, quadBits({11}), -0.36652f, 1.57164f, 5.86432f},
    {6, kWideQuads, -0.694459f, 1.48892f, 5.55567f},
    {6, kNarrowQuads, -0.359399f, 1.7667f, 2.30005f},
    {7, kWideQuads, -1.08027f, 1.32349f, 4.93838f},
    {7, kNarrowQuads, -0.559066f, 1.5704f, 2.04449f},
    {8, kWideQuads, -0.843961f, 1.03397f, 3.85811f},
    {8, kNarrowQuads, -0.43677f, 1.22688f, 1.59726f},
    {9, kWideQuads, -0.34723f, 0.74446f, 2.77784f},
    {9, kNarrowQuads, -0.1797f, 0.883352f, 1.15002f},
};
// Every quad of every band is covered by exactly one row.
constexpr bool armRowsCoverEachQuadOnce()
{
    for (int band = 0; band < 10; ++band) {
        unsigned seen = 0;
        for (const ArmRow& row : kArmRows) {
            if (row.band != band)
                continue;
            if (seen & row.quads)
                return false;
            seen |= row.quads;
        }
        if (seen != 0xFFFFu)
            return false;
    }
    return true;
}
static_assert(armRowsCoverEachQuadOnce(), "arm normal rows must cover each quad exactly once");

// ---------------------------------------------------------------------------------------------
// Head: ring radius factors and heights, and per band the stored (inward) quad normals as
// a1, b1, z1 (wide quads) and a2, b2, z2 (narrow quads) in the 16-quad pattern.
inline constexpr float kHeadFactors[11] = {3.0f, 4.0f, 4.5f, 5.0f, 5.6f, 5.75f, 5.55f, 5.3f, 4.8f, 3.9f, 2.5f};
inline constexpr double kHeadHeights[11] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.96};
inline constexpr float kHeadBands[10][6] = {
    {1.03197f, 3.85064f, 2.40665f, 1.2245f, 1.59417f, 1.2455f},
    {1.37596f, 5.13419f, 1.60443f, 1.63267f, 2.12555f, 0.830334f},
    {1.54796f, 5.77597f, 1.80499f, 1.83676f, 2.39125f, 0.934125f},
    {1.71995f, 6.41774f, 2.40665f, 2.04084f, 2.65694f, 1.2455f},
    {1.92635f, 7.18787f, 0.673863f, 2.28574f, 2.97578f, 0.348741f},
    {1.97795f, 7.3804f, -0.922547f, 2.34697f, 3.05549f, -0.47744f},
    {1.90915f, 7.12369f, -1.11308f, 2.26533f, 2.94921f, -0.576044f},
    {1.82315f, 6.8028f, -2.12588f, 2.16329f, 2.81636f, -1.10019f},
    {1.65116f, 6.16103f, -3.46558f, 1.95921f, 2.55067f, -1.79352f},
    {0.804938f, 3.0035f, -4.38011f, 0.955113f, 1.24345f, -2.26681f},
};
inline constexpr ZVariant kHeadVariants[2] = {
    {1, quadBits({2, 6, 10, 14}), 0.830333f},
    {4, quadBits({2, 6, 10, 14}), 0.34874f},
};
// Head vertices in the joint colour: quads 5-10 of band 6.
inline constexpr int kHeadStripeFirst = 429;
inline constexpr int kHeadStripeCount = 24;

// ---------------------------------------------------------------------------------------------
// Pelvis: ring radius factors (multiples of knee distance / 16), heights, and per band four base
// normals B(k, 0..3) mirrored into 16 stored (inward) normals.
inline constexpr double kPelvisFactors[11] = {1.6, 2.4, 3.2, 4.0, 4.8, 5.6, 6.4, 7.2, 8.0, 8.0, 8.0};
inline constexpr double kPelvisHeights[10] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
inline constexpr float kPelvisBase[10][4][3] = {
    {{-0.161451f, -1.20486f, 0.941296f}, {-0.191573f, -0.498812f, 0.487143f},
     {-0.249406f, -0.383145f, 0.487143f}, {-0.60243f, -0.322902f, 0.941296f}},
    {{-0.295994f, -2.20891f, 1.03543f}, {-0.351217f, -0.914488f, 0.535858f},
     {-0.457244f, -0.702433f, 0.535858f}, {-1.10445f, -0.591988f, 1.03543f}},
    {{-0.376719f, -2.81134f, 1.31781f}, {-0.447003f, -1.16389f, 0.682001f},
     {-0.581947f, -0.894005f, 0.682001f}, {-1.40567f, -0.753439f, 1.31781f}},
    {{-0.457445f, -3.41377f, 1.6002f}, {-0.542789f, -1.4133f, 0.828144f},
     {-0.70665f, -1.08558f, 0.828144f}, {-1.70688f, -0.91489f, 1.6002f}},
    {{-0.538171f, -4.0162f, 1.88259f}, {-0.638575f, -1.66271f, 0.974287f},
     {-0.831353f, -1.27715f, 0.974287f}, {-2.0081f, -1.07634f, 1.88259f}},
    {{-0.618896f, -4.61863f, 2.16498f}, {-0.734362f, -1.91211f, 1.12043f},
     {-0.956056f, -1.46872f, 1.12043f}, {-2.30931f, -1.23779f, 2.16498f}},
    {{-0.699622f, -5.22106f, 3.26316f}, {-0.830149f, -2.16152f, 1.68877f},
     {-1.08076f, -1.6603f, 1.68876f}, {-2.61053f, -1.39924f, 3.26316f}},
    {{-0.807256f, -6.0243f, 3.76518f}, {-0.957863f, -2.49406f, 1.94857f},
     {-1.24703f, -1.91573f, 1.94857f}, {-3.01215f, -1.61451f, 3.76518f}},
    {{-0.91489f, -6.82753f, 0.0f}, {-1.08558f, -2.8266f, 0.0f}, {-1.4133f, -2.17116f, 0.0f},
     {-3.41377f, -1.82978f, 0.0f}},
    {{-0.91489f, -6.82754f, 0.0f}, {-1.08558f, -2.8266f, 0.0f}, {-1.4133f, -2.17116f, 0.0f},
     {-3.41377f, -1.82978f, 0.0f}},
};
inline constexpr ZVariant kPelvisVariants[2] = {
    {6, quadBits({1, 5, 9, 13}), 1.68877f},
    {6, quadBits({2, 6, 10, 14}), 1.68876f},
};

// ---------------------------------------------------------------------------------------------
// Shoulders: ring radius factors (multiples of signed length / 16), the bulged end ring's axial
// fraction by profile position, and the left builder's quad normals of bands 0 and 9 as pushed
// (bands 1-8 scale band 0 by factor / 6; the right side mirrors the left, shoulderNormalTable()).
inline constexpr float kShoulderFactors[11] = {6.0f, 5.8f, 5.6f, 5.4f, 5.2f, 5.0f, 4.8f, 4.6f, 4.4f, 4.2f, 4.0f};
inline constexpr double kShoulderEndFraction[16] = {1.15, 1.14, 1.13, 1.12, 1.11, 1.10, 1.0, 1.0,
                                                    1.0,  1.0,  1.0,  1.10, 1.11, 1.12, 1.13, 1.14};
inline constexpr int kShoulderNotchFirst = 6;  // profile positions 6-10 lie on the axis
inline constexpr int kShoulderNotchLast = 10;
inline constexpr float kShoulderBand0[16][3] = {
    {0.27681f, 0.59348f, 2.21449f},  {0.14326f, 0.70421f, 0.91680f},   {0.14326f, 0.91680f, 0.70421f},
    {0.27681f, 2.21449f, 0.59348f},  {0.27681f, 2.21449f, -0.59348f},  {0.0f, -2.21449f, -3.83550f},
    {0.0f, 0.0f, 0.0f},              {0.0f, 0.0f, 0.0f},               {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},              {0.0f, 2.21449f, -3.83550f},      {0.27681f, -2.21449f, -0.59348f},
    {0.27681f, -2.21449f, 0.59348f}, {0.14326f, -0.91680f, 0.70421f},  {0.14326f, -0.70421f, 0.91680f},
    {0.27681f, -0.59348f, 2.21449f},
};
inline constexpr float kShoulderBand9[16][3] = {
    {0.19377f, 0.99705f, 3.72035f},  {0.10028f, 1.13378f, 1.47605f},   {0.10028f, 1.41187f, 1.08448f},
    {0.19377f, 3.25530f, 0.87242f},  {0.19377f, 3.10029f, -0.83088f},  {0.0f, -1.55014f, -2.68485f},
    {0.0f, 0.0f, 0.0f},              {0.0f, 0.0f, 0.0f},               {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},              {0.0f, 3.10029f, -5.36970f},      {0.19377f, -3.25530f, -0.87242f},
    {0.19377f, -3.41032f, 0.91396f}, {0.10028f, -1.47605f, 1.13378f},  {0.10028f, -1.18307f, 1.54022f},
    {0.19377f, -0.99705f, 3.72035f},
};
// The one right-side normal that is not the mirrored left one: band 9, position 7.
inline constexpr float kRightShoulderBand9Quad7[3] = {-0.58138f, -1.03872f, 3.87584f};

// ---------------------------------------------------------------------------------------------
// Hands: five boxes from the wrist to the finger bases (thumb, index, middle, ring, little).
struct HandBox
{
    double p;           // half-width along y, multiple of length / 16
    double pRight;      // the same in the right hand (only the middle box differs)
    double q;           // half-thickness along z
    float knuckle;      // knuckle ring at this fraction of the box (0: none)
    int knuckleWidens;  // knuckle corners moved to 2.5 half-widths: -1 on the -y side, +1 on +y
};
inline constexpr HandBox kHandBoxes[5] = {
    {3.0, 3.0, 2.5, 0.0f, 0},
    {1.67, 1.67, 1.39, 0.35f, -1},
    {1.77, 1.8, 1.41, 0.0f, 0},
    {1.76, 1.76, 1.47, 0.0f, 0},
    {1.72, 1.72, 1.56, 0.3f, +1},
};
inline constexpr float kKnuckleWidening = 2.5f;
inline constexpr double kThumbTipShift = 0.005;  // x shift of two far thumb corners (absolute)
// Face normals of the 28 side quads (thumb 1-4, index 1-8, middle 1-4, ring 1-4, little 1-8).
inline constexpr float kHandFaceNormals[2][28][3] = {
    {
        // left hand
        {0, 0, 11.2111f}, {-7.80106f, -9.3426f, 0}, {0, 0, -12.3813f}, {7.80106f, 10.3177f, 0},
        {0, 0, 5.67836f}, {1.08611f, -4.7263f, 0}, {0, 0, -5.67836f}, {-3.25539f, 4.7263f, 0},
        {0, 0, 7.90914f}, {2.01706f, -8.77741f, 0}, {0, 0, -18.4547f}, {-2.01706f, 8.77741f, 0},
        {0, 0, 17.6435f}, {0, -14.055f, 0}, {0, 0, -17.6435f}, {0, 14.055f, 0},
        {0, 0, 17.0982f}, {-3.28177f, -14.2809f, 0}, {0, 0, -17.0982f}, {3.28177f, 14.2809f, 0},
        {0, 0, 4.59869f}, {2.08962f, -4.1709f, 0}, {0, 0, -4.59869f}, {-4.5971f, 4.1709f, 0},
        {0, 0, 18.778f}, {4.87578f, -9.73211f, 0}, {0, 0, -18.778f}, {-2.3683f, 9.73211f, 0},
    },
    {
        // right hand
        {0, 0, -11.2111f}, {-7.80106f, 9.3426f, 0}, {0, 0, 10.041f}, {-1.80106f, -8.36747f, 0},
        {0, 0, -5.67836f}, {-1.08611f, 4.7263f, 0}, {0, 0, 5.67836f}, {3.25539f, -4.7263f, 0},
        {0, 0, -7.90914f}, {-2.01706f, 8.77741f, 0}, {0, 0, 18.4547f}, {2.01706f, -8.77741f, 0},
        {0, 0, -17.6435f}, {0, 14.055f, 0}, {0, 0, 17.6435f}, {0, -14.055f, 0},
        {0, 0, -17.0982f}, {3.28177f, 14.2809f, 0}, {0, 0, 17.0982f}, {-3.28177f, -14.2809f, 0},
        {0, 0, -4.59869f}, {4.5971f, 4.1709f, 0}, {0, 0, 4.59869f}, {-2.08962f, -4.1709f, 0},
        {0, 0, -18.778f}, {2.3683f, 9.73211f, 0}, {0, 0, 18.778f}, {-4.87578f, -9.73211f, 0},
    },
};

// ---------------------------------------------------------------------------------------------
// Foot: per ring k = 0..20 the width factor s_k, length factor t_k and toe-end factor q_k (rings
// 0-16; q_0 = 1 means none).
inline constexpr double kFootWidth[21] = {4.0, 4.2, 4.4, 4.6, 4.8, 5.0, 5.2, 5.4, 5.6, 5.8, 6.0,
                                          6.2, 6.4, 6.6, 6.8, 7.0, 7.2, 7.4, 7.3, 7.2, 7.1};
inline constexpr double kFootLength[21] = {0.15, 0.19, 0.23, 0.27, 0.31, 0.35, 0.39, 0.43, 0.47, 0.51, 0.55,
                                           0.59, 0.63, 0.67, 0.71, 0.75, 0.79, 0.96, 1.0,  1.0,  1.0};
inline constexpr double kFootToeEnd[17] = {1.0,  0.83,  0.825, 0.822, 0.82, 0.819, 0.818, 0.817, 0.816,
                                           0.815, 0.8,  0.82,  0.84,  0.86, 0.89,  0.93,  0.96};
// The grey of the sole: the last 145 foot vertices (lowest 30 quads and the sole cap).
inline constexpr int kFootSoleVertices = 145;
inline constexpr float kSoleGrey = 40.0f;

// ---------------------------------------------------------------------------------------------
// Toe: outline points (u_k, f_k), k = 0..20, and the 21 quad normals (20 side quads, back quad).
inline constexpr double kToeOutline[21][2] = {
    {1, 0},        {0.9, 0.436},  {0.8, 0.6},    {0.7, 0.714},   {0.6, 0.8},     {0.5, 0.866},
    {0.4, 0.917},  {0.3, 0.954},  {0.2, 0.98},   {0.1, 0.995},   {0, 1},         {-0.1, 0.995},
    {-0.2, 0.98},  {-0.3, 0.954}, {-0.4, 0.917}, {-0.5, 0.866},  {-0.6, 0.8},    {-0.7, 0.714},
    {-0.8, 0.6},   {-0.9, 0.436}, {-1, 0},
};
inline constexpr float kToeNormals[21][2] = {
    {-2.45721f, -0.512346f},  {-0.924272f, -0.512345f}, {-0.642482f, -0.512346f}, {-0.484679f, -0.512346f},
    {-0.371963f, -0.512346f}, {-0.287426f, -0.512346f}, {-0.208525f, -0.512346f}, {-0.146531f, -0.512346f},
    {-0.0845368f, -0.512346f}, {-0.0281793f, -0.512346f}, {0.0281793f, -0.512346f}, {0.0845368f, -0.512346f},
    {0.146531f, -0.512346f},  {0.208525f, -0.512346f},  {0.287426f, -0.512346f},  {0.371963f, -0.512346f},
    {0.484679f, -0.512346f},  {0.642482f, -0.512346f},  {0.924272f, -0.512345f},  {2.45721f, -0.512346f},
    {0.0f, -10.2469f},
};

// ---------------------------------------------------------------------------------------------
// Phalanges: a quarter of the 40-point ring (fy, fz) for q = 0..10, and per phalanx index
// (finger * 3 + joint, both hands alike) the near, middle and far ring multipliers.
inline constexpr double kPhalanxQuarterRing[11][2] = {
    {0.97, 0},  {0.9, 0.4},   {0.8, 0.6},   {0.7, 0.714}, {0.6, 0.8}, {0.5, 0.866},
    {0.4, 0.917}, {0.3, 0.954}, {0.2, 0.98}, {0.1, 0.995}, {0, 1},
};
inline constexpr double kPhalanxMultipliers[kPhalanxCount][3] = {
    {4.5, 3.5, 2}, {4.5, 3.5, 2},   {4.5, 3.5, 2},    // thumb
    {4, 2.5, 2},   {4, 2.5, 1.7},   {3.5, 3, 1.5},    // index
    {4, 2.5, 2},   {4, 2.5, 1.7},   {3.5, 3, 1.5},    // middle
    {4, 2.5, 2},   {4, 2.5, 1.7},   {3.5, 3, 1.5},    // ring
    {4, 3, 2},     {4.5, 3, 2},     {3, 2, 1},        // pinky
};
inline constexpr float kPhalanxNearCentre = 0.1f;
inline constexpr float kPhalanxMiddleCentre = 0.85f;

// ---------------------------------------------------------------------------------------------
// Joint sphere radii (metres) of the 23 segments and of the 15 phalanges of either hand.
inline constexpr float kSegmentSphereRadius[kSegmentCount] = {
    0, 0, 0, 0, 0, 0, 0, 0,                // pelvis, spine, neck, head, right shoulder
    0.02f, 0.02f, 0.015f,                  // right upper arm, forearm, hand
    0, 0.02f, 0.02f, 0.015f,               // left shoulder, upper arm, forearm, hand
    0.025f, 0.025f, 0.02f, 0,              // right leg, foot, toe
    0.025f, 0.025f, 0.02f, 0,              // left leg, foot, toe
};
inline constexpr float kPhalanxSphereRadius[kPhalanxCount] = {
    0.006f, 0.006f, 0.006f, 0.006f, 0.005f, 0.005f, 0.006f, 0.005f,
    0.005f, 0.006f, 0.005f, 0.005f, 0.006f, 0.003f, 0.004f,
};

// ---------------------------------------------------------------------------------------------
// Expanded normal tables (built once, thread-safe).

// The 16-quad sign pattern of the tube and head tables: quad j of (A, B, C, D, Z1, Z2).
osg::Vec3f quadPattern(int j, const float m[6]);

const std::array<osg::Vec3f, 160>& trunkLegNormalTable();
const std::array<osg::Vec3f, 160>& armNormalTable();
const std::array<osg::Vec3f, 320>& footNormalTable();
// Stored (inward) quad normals of the head and the pelvis; the meshes push them negated.
const std::array<osg::Vec3f, 160>& headNormalTable();
const std::array<osg::Vec3f, 160>& pelvisNormalTable();
// Shoulder quad normals as pushed (outward).
const std::array<osg::Vec3f, 160>& shoulderNormalTable(Side side);

}  // namespace avatar::tables
