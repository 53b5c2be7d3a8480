/*
 * Stamps the end mark first, so both units measure the same tick pair.
 */
#include "core/tables/LatencyTimers.h"

void markLatencyEnd(const osg::Timer& begin, osg::Timer& end, double& us, double& ms)
{
    end.setStartTick();
    us = end.delta_u(begin.getStartTick(), end.getStartTick());
    ms = end.delta_m(begin.getStartTick(), end.getStartTick());
}
