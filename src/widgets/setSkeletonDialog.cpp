/*
 * Wraps a bone-length editor in a titled dialog and passes the actor on to it. The editor is
 * created in the constructor and lives no longer than the dialog.
 */
#include "widgets/setSkeletonDialog.h"

#include "ui_setSkeletonDialog.h"

#include "actor/ActorModel.h"
#include "widgets/setBoneWidget.h"
#include "core/tables/ResourcePaths.h"

#include <QIcon>

setSkeletonDialog::setSkeletonDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::setSkeletonDialog>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Titled in the interface language, like every other window.
    setWindowTitle(tr("设置骨骼长度"));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    m_boneWidget = new setBoneWidget(this);
    ui->verticalLayout_2->addWidget(m_boneWidget);
}

setSkeletonDialog::~setSkeletonDialog()
{
    // Deletes the editor before the form object goes; the QPointer is null if it is already gone,
    // and deleting null does nothing.
    delete m_boneWidget.data();
}

void setSkeletonDialog::setActorModel(osg::ref_ptr<ActorModel> actor)
{
    if (m_boneWidget)
        m_boneWidget->setActorModel(actor);
}
