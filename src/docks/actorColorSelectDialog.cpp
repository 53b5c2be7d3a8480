/*
 * Shows one radio button per colour and keeps the chosen index in colorIndex, which starts as the
 * caller's index. Each button's group id is its row in the colour tables, so the id reported by a
 * toggle is the new index itself. A toggle changes colorIndex at once and a reject does not
 * restore it, so the value counts after an accept.
 */
#include "docks/actorColorSelectDialog.h"

#include "ui_actorColorSelectDialog.h"

#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"

#include <QButtonGroup>
#include <QIcon>
#include <QRadioButton>

// index must be a valid row of both colour tables, as it is not checked here. Each arg call
// replaces the lowest-numbered place left, wherever it occurs, so the six calls must keep the
// order background, then text.
QString actorColorSelectDialog::buttonStyle(int index)
{
    const ActorColorEntry& bg = actorColorTable[std::size_t(index)];
    const ActorColorEntry& fg = actorTextColorTable[std::size_t(index)];
    // The round mark in the text's colour, so that it shows on every colour: a ring, filled when chosen.
    return QStringLiteral("QRadioButton{ background-color:rgb(%1,%2,%3); color:rgb(%4,%5,%6);border - radius:10px; "
                          "border:2px groove gray; border - style: outset;}QRadioButton:hover{background-color:white; "
                          "color: black;}QRadioButton:pressed{background-color:rgb(85, 170, 255); border-style: inset;}"
                          "QRadioButton::indicator{width:10px;height:10px;border-radius:7px;"
                          "border:2px solid rgb(%4,%5,%6);background-color:rgb(%1,%2,%3);}"
                          "QRadioButton::indicator:checked{background-color:rgb(%4,%5,%6);}")
        .arg(bg[0])
        .arg(bg[1])
        .arg(bg[2])
        .arg(fg[0])
        .arg(fg[1])
        .arg(fg[2]);
}

actorColorSelectDialog::actorColorSelectDialog(QWidget* parent, int index)
    : QDialog(parent), ui(std::make_unique<Ui::actorColorSelectDialog>()), colorIndex(index)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("选择", "joined to the word after it") + tr("颜色"));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->PB_OK->setStyleSheet(PushButtonStyleRadius5);
    ui->PB_Cancel->setStyleSheet(PushButtonStyleRadius5);
    connect(ui->PB_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->PB_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    colorButtons = new QButtonGroup(this);
    connect(colorButtons, &QButtonGroup::idToggled, this,
            &actorColorSelectDialog::on_bgGroup_toggled);
    QFont font;
    font.setPointSize(16);
    font.setBold(true);
    for (int i = 0; i < ActorColorCount; ++i) {
        auto* button = new QRadioButton(tr(ColorNamesZh23[std::size_t(i)].c_str()), this);
        button->setIconSize(QSize(32, 32));
        button->setFixedHeight(48);
        button->setFont(font);
        button->setStyleSheet(buttonStyle(i));
        colorButtons->addButton(button, i);
        ui->VL_colors->addWidget(button);
    }
    // With -1 or another index outside the table no button is checked, and accepting without a
    // choice returns that index unchanged.
    if (isActorColorIndex(colorIndex))
        colorButtons->button(colorIndex)->setChecked(true);
}

actorColorSelectDialog::~actorColorSelectDialog() = default;

void actorColorSelectDialog::on_bgGroup_toggled(int id, bool checked)
{
    // Moving the choice toggles two buttons, the old one off and the new one on; just the second
    // carries the new index.
    if (checked && id >= 0)
        colorIndex = id;
}
