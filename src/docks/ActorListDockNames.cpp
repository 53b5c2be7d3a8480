// The names of the live actors: the naming rule's name, or the one the user gave the suit's actor
// (kept in the per-suit settings), and renaming an actor from the list.
#include "docks/ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/PoseFrameSink.h"
#include "core/tables/ActorColors.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "widgets/ModalRunner.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/deviceTreeModel.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

// Returns an empty string for an acceptable name, otherwise a translated message for the first
// rule it breaks.
QString ActorListDock::checkActorName(const QString& name)
{
    // The name goes into take file names and stream packets: a plain line of reasonable length.
    if (name.isEmpty())
        return tr("名称不能为空。");
    if (name.size() > MaxActorNameLength)
        return tr("名称最多 %1 个字符。").arg(MaxActorNameLength);
    // renameLiveActor trims before it calls this, so the test matters to callers that pass a name
    // as typed.
    if (name != name.trimmed())
        return tr("名称不能以空格开头或结尾。");
    // Other_Control also catches tabs and line breaks inside the name, which trimming leaves in
    // place.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            return tr("名称不能包含 / \\ : * ? \" < > | 或控制字符。");
    return QString();
}

// Nothing is changed until every check has passed. A false return puts the reason into error if
// that is not null; keeping the present name counts as success.
bool ActorListDock::renameLiveActor(std::uint32_t suitNumber, const QString& typed, QString* error)
{
    const QString name = typed.trimmed();
    QString problem = checkActorName(name);
    deviceTreeItem* row = nullptr;
    deviceTreeItem* root = treeModel->rootItem();
    // The loop runs on after a problem is found, because it must also find the suit's own row.
    // Names are compared only with other live suits and case matters, so "Anna" and "anna" can
    // coexist.
    for (int i = 0; i < root->childCount(); ++i) {
        deviceTreeItem* r = root->child(i);
        if (r->deviceKind != SuitPolicyLiveSuit)
            continue;
        if (r->deviceId == suitNumber)
            row = r;
        else if (problem.isEmpty() && r->getName() == name)
            problem = tr("另一个演员已叫“%1”。").arg(name);
    }
    // A missing suit replaces any complaint about the name, since no other name would help.
    if (!row)
        problem = tr("设备列表中没有这套设备。");
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (row->getName() == name)
        return true;
    // The name is held in several places: the tree row, the suit item, the model with its pose
    // sink, and the stored settings. Each must be updated here or they would disagree; those that
    // do not exist are skipped.
    treeModel->renameDevice(row, name);
    if (const auto item = suitItemMap.value(suitNumber))
        item->setActorName(name);
    if (const osg::ref_ptr<ActorModel> actor = getActorModel(suitNumber)) {
        actor->setActorName(name);
        if (const std::shared_ptr<PoseFrameSink> sink = actor->getPoseFrameSink())
            sink->setActorName(name);
    }
    if (m_suitMgr) {
        SuitConfigRecord record;
        // A suit with no stored record gets a new one under its number, so the name is kept for it
        // too.
        if (!m_suitMgr->getSuitConfig(suitNumber, &record))
            record.suitNumber = suitNumber;
        record.actorName = name;
        m_suitMgr->setSuitConfig(record);
    }
    // The panels that show the current actor take the new name.
    if (currentItem() == row)
        emit suitSelectedLive(row->deviceId, name, SuitPolicyLiveSuit, row->liveIndex, isActorColorIndex(row->colorIndex) ? row->colorIndex : 0);
    return true;
}

void ActorListDock::onRenameActor()
{
    deviceTreeItem* row = currentItem();
    if (!row || row->deviceKind != SuitPolicyLiveSuit)
        return;
    while (!row->isTopLevel() && row->parent())
        row = row->parent();
    QInputDialog ask(this);
    ask.setWindowTitle(tr("重命名演员"));
    ask.setLabelText(tr("演员名称（用于录制文件名、数据流和导出）："));
    ask.setTextValue(row->getName());
    // This only limits typing; checkActorName still enforces the length.
    if (QLineEdit* field = ask.findChild<QLineEdit*>())
        field->setMaxLength(MaxActorNameLength);
    // The id is kept instead of the row, and renameLiveActor looks the row up again on each
    // attempt.
    const std::uint32_t suit = row->deviceId;
    // A refused name shows its reason and then reopens the same dialog with the typed text still
    // in it, until a name is accepted or the user cancels.
    while (ModalRunner::run(ask) == QDialog::Accepted) {
        QString error;
        if (renameLiveActor(suit, ask.textValue(), &error))
            return;
        QMessageBox box(QMessageBox::Warning, tr("重命名演员"), error, QMessageBox::Ok, this);
        ModalRunner::run(box);
    }
}

// onRenameActor acts on the current row, not on index, and so relies on the double click having
// made that row current.
void ActorListDock::onRowDoubleClicked(const QModelIndex& index)
{
    const deviceTreeItem* row = treeModel->getItem(index);
    if (index.isValid() && row && row->isTopLevel() && row->deviceKind == SuitPolicyLiveSuit)
        onRenameActor();
}
