#pragma once
// The pose a recorded frame of a take shows: the 23 output records and the six finger lists as
// the live pose step handed them to the view and the pose stream when the frame was recorded.
// Everything is taken from the frame, which holds it at the precision the pose step worked in:
// global rotations and positions (members 2, 4), rotations relative to the parent segment
// (member 1, 53-bone order), the raw values of the 17 body sensors (members 14, 16 to 19) on
// their segments, and the hands (members 30 to 32). A member shorter than it should be leaves
// the records it would fill at their defaults (identity rotation, zero vector).
// Stateless; any thread.

#include "actor/ActorModelCallback.h"
#include "actor/KeyFrameData.h"

#include <cstdint>

/// The frame members takeFramePose reads (bit n: member n).
inline constexpr uint64_t kTakeFramePoseMembers = (uint64_t(1) << 1) | (uint64_t(1) << 2) | (uint64_t(1) << 4) |
                                                  (uint64_t(1) << 14) | (uint64_t(1) << 16) | (uint64_t(1) << 17) |
                                                  (uint64_t(1) << 18) | (uint64_t(1) << 19) | (uint64_t(1) << 30) |
                                                  (uint64_t(1) << 31) | (uint64_t(1) << 32);

/// Fills out (replacing its contents) with the pose of frame.
void takeFramePose(const KeyFrameData& frame, ActorModelCallback::Outputs& out);
