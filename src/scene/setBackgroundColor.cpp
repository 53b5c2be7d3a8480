/*
 * Keeps two colours in six spin boxes and sends them out along one path. The boxes are filled from
 * the stored colours when the dialog opens, and a picker only changes the boxes. Save and restore
 * both end in applyAndWrite, which passes the background on by signal, calls the floor object
 * directly and then writes both colours to the file. A missing view manager or floor object makes
 * the dialog skip that receiver, and the file is still written.
 */
#include "scene/setBackgroundColor.h"

#include "ui_setBackgroundColor.h"

#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "scene/MCViewManage.h"
#include "scene/SceneColors.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewerWidget.h"
#include "widgets/TextRoom.h"

#include <QColorDialog>
#include <QIcon>
#include <QMessageBox>

namespace {

setBackgroundColor::ColorPicker& pickerFunction()
{
    // One picker shared by all dialogs. It is empty until setColorPicker stores one, and pickColor
    // tests for that before calling, since calling an empty std::function throws.
    static setBackgroundColor::ColorPicker picker;
    return picker;
}

QColor pickColor(const QColor& initial)
{
    if (pickerFunction())
        return pickerFunction()(initial);
    return QColorDialog::getColor(initial, nullptr, QString(), QColorDialog::ColorDialogOptions());
}

ViewerWidget* contextViewer()
{
    GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getViewerWidget() : nullptr;
}

}  // namespace

void setBackgroundColor::setColorPicker(ColorPicker picker) { pickerFunction() = std::move(picker); }

setBackgroundColor::setBackgroundColor(QWidget* parent, MCViewManage* views, ToolkitDraw* floor)
    : QDialog(parent), ui(new Ui::setBackgroundColor), m_floor(floor)
{
    ui->setupUi(this);
    textroom::fitTexts(this);
    showValues(SceneColors::readBackground(), SceneColors::readFloor(SceneColors::DialogDefaultFloor));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    // Arguments given by the caller win; the registered viewer fills only the gaps. With `views`
    // given and `floor` null, for example, only m_floor is looked up.
    if (!views || !m_floor) {
        ViewerWidget* viewer = contextViewer();
        if (!views && viewer)
            views = viewer->getViewManage();
        if (!m_floor && viewer)
            m_floor = viewer->getToolkitDraw();
    }
    // Last resort for the floor: the context's own pointer, asked only when neither the caller nor
    // the viewer supplied one.
    if (!m_floor)
        if (GlobalContext* context = GlobalContext::existingInstance())
            m_floor = context->getToolkitDraw();

    connect(ui->pushButton_color_restore, &QPushButton::clicked, this, &setBackgroundColor::slotRestoreColor);
    connect(ui->pushButton_color_save, &QPushButton::clicked, this,
            &setBackgroundColor::slotTransformBackgroundFloorColor);
    connect(ui->pushButton_color_exit, &QPushButton::clicked, this, &setBackgroundColor::slotExit);
    // Without a view manager the signal stays unconnected, and emitting it in applyAndWrite does
    // nothing.
    if (views)
        connect(this, &setBackgroundColor::sigRestorColor, views, &MCViewManage::slotResetBackgroundFloorColor);
    connect(ui->PB_selectBgColor, &QPushButton::clicked, this, &setBackgroundColor::onSelectBackgroundColor);
    connect(ui->PB_selectFloorColor, &QPushButton::clicked, this, &setBackgroundColor::onSelectFloorColor);
}

setBackgroundColor::~setBackgroundColor() { delete ui; }

void setBackgroundColor::showValues(const SceneRgb& background, const SceneRgb& floor)
{
    ui->spinBox_space_R->setValue(background.r);
    ui->spinBox_space_G->setValue(background.g);
    ui->spinBox_space_B->setValue(background.b);
    ui->spinBox_floor_R->setValue(floor.r);
    ui->spinBox_floor_G->setValue(floor.g);
    ui->spinBox_floor_B->setValue(floor.b);
}

// The colours are applied before the file is written, so a failed write leaves them visible for
// this run.
void setBackgroundColor::applyAndWrite(const SceneRgb& background, const SceneRgb& floor)
{
    emit sigRestorColor(background.r, background.g, background.b);
    if (m_floor)
        m_floor->setFloorColor(floor.r, floor.g, floor.b);
    if (SceneColors::write(background, floor))
        return;
    const QString text = tr("颜色已应用，但无法写入文件 %1。").arg(SceneColors::filePath());
    writeRunLogLine(QString("3D view: the colours are applied but %1 cannot be written").arg(SceneColors::filePath()));
    // open() returns at once, so the box has to live on the heap; it deletes itself when closed,
    // or with this dialog as its parent.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void setBackgroundColor::slotTransformBackgroundFloorColor()
{
    applyAndWrite(SceneRgb{ui->spinBox_space_R->value(), ui->spinBox_space_G->value(), ui->spinBox_space_B->value()},
                  SceneRgb{ui->spinBox_floor_R->value(), ui->spinBox_floor_G->value(), ui->spinBox_floor_B->value()});
}

void setBackgroundColor::slotRestoreColor()
{
    showValues(SceneColors::DefaultBackground, SceneColors::DialogDefaultFloor);
    applyAndWrite(SceneColors::DefaultBackground, SceneColors::DialogDefaultFloor);
}

void setBackgroundColor::slotExit() { close(); }

void setBackgroundColor::pick(QSpinBox* r, QSpinBox* g, QSpinBox* b)
{
    // The result goes only into the spin boxes, so the view and the file stay as they are until
    // Save. A cancelled choice comes back invalid and leaves all three boxes untouched.
    const QColor chosen = pickColor(QColor(r->value(), g->value(), b->value()));
    if (!chosen.isValid())
        return;
    r->setValue(chosen.red());
    g->setValue(chosen.green());
    b->setValue(chosen.blue());
}

void setBackgroundColor::onSelectBackgroundColor()
{
    pick(ui->spinBox_space_R, ui->spinBox_space_G, ui->spinBox_space_B);
}

void setBackgroundColor::onSelectFloorColor()
{
    pick(ui->spinBox_floor_R, ui->spinBox_floor_G, ui->spinBox_floor_B);
}
