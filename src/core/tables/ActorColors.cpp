#include "core/tables/ActorColors.h"

// Constant-initialised (literal initialisers): usable by other globals whatever the order of
// initialisation.
const std::array<ActorColorEntry, ActorColorCount> actorColorTable = {{
    {255, 0, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {0, 255, 0, 0},     {255, 255, 255, 0},
    {246, 164, 21, 0},  {167, 114, 217, 0}, {137, 137, 137, 0}, {0, 0, 0, 0},       {146, 96, 49, 0},
    {250, 137, 143, 0}, {198, 21, 83, 0},   {24, 137, 168, 0},  {242, 241, 212, 0}, {0, 64, 1, 0},
    {222, 223, 121, 0}, {119, 238, 144, 0}, {134, 214, 225, 0}, {83, 28, 75, 0},    {254, 154, 106, 0},
    {192, 175, 105, 0}, {205, 203, 203, 0}, {150, 32, 48, 0},
}};

// White text on the dark colours (blue, black, dark green, aubergine, wine), black on the rest.
namespace {
constexpr ActorColorEntry kWhite = {255, 255, 255, 0};
constexpr ActorColorEntry kBlack = {0, 0, 0, 0};
}  // namespace
const std::array<ActorColorEntry, ActorColorCount> actorTextColorTable = {{
    kBlack, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kBlack, kBlack, kBlack,
    kBlack, kBlack, kWhite, kBlack, kBlack, kBlack, kWhite, kBlack, kBlack, kBlack, kWhite,
}};
