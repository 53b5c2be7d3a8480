#pragma once

#include "TakeFileTestSupport.h"
#include "solver/BodyPoseSolver.h"

// A take of `frames` frames, 10 ms apart from 0, whose stored start state is a fresh solver's, as
// recording stores it (so that it can be re-run).
inline bool writeSolvableTake(const QString& path, int frames)
{
    TakeFileHeader h = makeSampleHeader();
    BodyPoseSolver fresh;
    h.basicDataFloats.clear();
    h.basicDataBools.clear();
    fresh.saveBasicDataLatest(h.basicDataFloats, h.basicDataBools);
    TakeFileWriter w;
    if (!w.open(path, h))
        return false;
    for (int i = 0; i < frames; ++i)
        w.appendFrame(makeSampleFrame(0.01 * i, uint32_t(i + 1)));
    return w.finish();
}
