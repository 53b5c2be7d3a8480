#pragma once
// The identification colours of live actors and the text colour drawn on each, by an actor's
// colour index 0..22 (-1, an actor without colour, has no entry). Each entry is red, green, blue
// in 0..255 with a fourth component that is always 0. Constant, usable from any thread.

#include <array>

constexpr int ActorColorCount = 23;
using ActorColorEntry = std::array<int, 4>;

extern const std::array<ActorColorEntry, ActorColorCount> actorColorTable;
extern const std::array<ActorColorEntry, ActorColorCount> actorTextColorTable;

// True when index names an entry of the two tables.
constexpr bool isActorColorIndex(int index) { return index >= 0 && index < ActorColorCount; }
