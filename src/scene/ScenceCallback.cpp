/*
 * Emits the signal before traversing, so a directly connected receiver runs before the nodes below
 * update.
 */
#include "scene/ScenceCallback.h"

#include <osg/Node>
#include <osg/NodeVisitor>

ScenceCallback::ScenceCallback() = default;
ScenceCallback::~ScenceCallback() = default;

void ScenceCallback::operator()(osg::Node* node, osg::NodeVisitor* nv)
{
    emit sigUpdatePlot();
    traverse(node, nv);
}
