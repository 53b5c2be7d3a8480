#pragma once
// Places the n-th actor on a floor grid (rows of five, 2 m apart) so that skeletons of several
// actors do not overlap. GUI thread (owned by a calibration panel).

#include <QObject>

#include <osg/Vec3f>

class ActorSepMgr : public QObject
{
public:
    explicit ActorSepMgr(QObject* parent = nullptr) : QObject(parent) {}

    osg::Vec3f getActorOffset(int n) const
    {
        return osg::Vec3f(static_cast<float>(n % m_columns) * m_spacing,
                          -static_cast<float>(n / m_columns) * m_spacing, 0.0f);
    }

private:
    float m_spacing = -2.0f;
    int m_columns = 5;
};
