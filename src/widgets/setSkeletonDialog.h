#pragma once
// Dialog hosting one bone-length editor (setBoneWidget) for one actor. GUI thread only.

#include <osg/ref_ptr>

#include <QDialog>
#include <QPointer>

#include <memory>

class ActorModel;
class setBoneWidget;

namespace Ui {
class setSkeletonDialog;
}

class setSkeletonDialog : public QDialog
{
    Q_OBJECT
public:
    explicit setSkeletonDialog(QWidget* parent = nullptr);
    ~setSkeletonDialog() override;

    void setActorModel(osg::ref_ptr<ActorModel> actor);
    setBoneWidget* boneWidget() const { return m_boneWidget; }

private:
    std::unique_ptr<Ui::setSkeletonDialog> ui;
    QPointer<setBoneWidget> m_boneWidget;
};
