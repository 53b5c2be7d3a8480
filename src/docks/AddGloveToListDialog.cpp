/*
 * Each showing of the dialog asks the network receiver for its suits and builds one row widget per
 * suit, or switches to the page for an empty list. The row widgets belong to the scroll area's
 * contents, while m_rows merely points at them, so both have to be renewed together.
 */
#include "docks/AddGloveToListDialog.h"

#include "ui_AddGloveToListDialog.h"
#include "ui_AddGloveToListItem.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/llnet.h"
#include "platform/MotionCaptureSuit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>

namespace {

// Scales to the label's size at the time of the call, keeping proportions; if the file cannot be
// loaded the label stays as it is.
void showPicture(QLabel* label, const QString& file)
{
    const QPixmap picture(resourcePath(QStringLiteral("/Resources/Images/") + file));
    if (!picture.isNull())
        label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

}  // namespace

AddGloveToListItem::AddGloveToListItem(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::AddGloveToListItem>())
{
    ui->setupUi(this);
    connect(ui->PB_Bind, &QPushButton::clicked, this, &AddGloveToListItem::onBindClick);
    connect(ui->PB_UnBind, &QPushButton::clicked, this, &AddGloveToListItem::onUnBindClick);
}

AddGloveToListItem::~AddGloveToListItem() = default;

void AddGloveToListItem::setSuit(MotionCaptureSuit* suit)
{
    showPicture(ui->LBL_linkManner, QStringLiteral("netlink.png"));
    // Only the number is kept, not the pointer, so a row does not depend on the suit living on. A
    // null suit gives 0.
    m_suitNumber = suit ? suit->getSuitNumber() : 0;
}

AddGloveToListDialog::AddGloveToListDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::addglovetolist>())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowPictureIconPath)));
    showPicture(ui->LBL_empty, QStringLiteral("emptyGlove.png"));
}

AddGloveToListDialog::~AddGloveToListDialog() = default;

void AddGloveToListDialog::showEvent(QShowEvent* event)
{
    rebuildRows();
    QDialog::showEvent(event);
}

void AddGloveToListDialog::closeEvent(QCloseEvent* event)
{
    // Only the list is emptied; the row widgets remain until the next rebuild deletes them.
    m_rows.clear();
    QDialog::closeEvent(event);
}

void AddGloveToListDialog::rebuildRows()
{
    ui->stackedWidget->setCurrentIndex(1);
    std::vector<MotionCaptureSuit*> suits;
    if (llnet* network = GlobalContext::instance()->getLlnet())
        suits = network->getSuitList();
    if (!suits.empty())
        ui->stackedWidget->setCurrentIndex(0);
    // The rows and layout of the previous showing go first: a widget takes only one layout.
    QWidget* contents = ui->scrollAreaWidgetContents;
    // Old rows are found as child widgets because closeEvent() has already emptied m_rows by then.
    for (AddGloveToListItem* old : contents->findChildren<AddGloveToListItem*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    delete contents->layout();
    m_rows.clear();
    auto* layout = new QGridLayout;
    for (MotionCaptureSuit* suit : suits) {
        auto* row = new AddGloveToListItem;
        row->setSuit(suit);
        layout->addWidget(row);
        m_rows.push_back(row);
    }
    // Rows are made without a parent; setting the layout makes them children of the contents,
    // which then own them.
    contents->setLayout(layout);
}
