#pragma once
// The scene root's second update callback: once per rendered frame it tells the plot dock to take
// its next sample (sigUpdatePlot), then continues the traversal. Runs in the GUI thread inside the
// viewer's update traversal; a direct (automatic) connection runs the receiver there at once.

#include <osg/NodeCallback>

#include <QObject>

class ScenceCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    ScenceCallback();

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

signals:
    void sigUpdatePlot();

protected:
    ~ScenceCallback() override;
};
