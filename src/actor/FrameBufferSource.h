#pragma once
// Where the pose step finds the recording ring of its actor. The recorder implements it and
// installs itself (setCurrent) for its lifetime. Header-only.
//
// Thread rule: current() and getFrameBuffer() are called from the timer thread. The installed
// source must stay valid until it is uninstalled and the timer thread no longer calls it; rings
// it hands out stay valid for the source's lifetime.

#include <atomic>

class ActorModel;
class KeyFrameRingBuffer;

class FrameBufferSource
{
public:
    virtual ~FrameBufferSource() = default;
    /// The ring of that actor while it is recorded, else null.
    virtual KeyFrameRingBuffer* getFrameBuffer(const ActorModel* actor) = 0;

    static FrameBufferSource* current() { return s_current.load(std::memory_order_acquire); }
    static void setCurrent(FrameBufferSource* source) { s_current.store(source, std::memory_order_release); }

private:
    static inline std::atomic<FrameBufferSource*> s_current{nullptr};
};
