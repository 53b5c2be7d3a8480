#pragma once
// Editor of an actor's twelve bone lengths in centimetres: a twelve-row table, load/save of
// bone-length files, sixteen body-size presets and apply to the actor. GUI thread only.

#include "solver/SegmentRecords.h"

#include <osg/ref_ptr>

#include <QLineEdit>
#include <QWidget>

#include <memory>

class ActorModel;
class QAction;
class QEvent;
class QMenu;
class QMouseEvent;
class QValidator;
enum class BoneLengthFileStatus;

namespace Ui {
class setBoneWidget;
}

// Row index of a cell editor.
struct BoneLenListUserData
{
    int row = -1;
};

// Editor of one table cell. A press gives the cell the focus without moving the text cursor.
class BoneLenListLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit BoneLenListLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void setUserData(BoneLenListUserData data) { m_userData = data; }
    BoneLenListUserData userData() const { return m_userData; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    BoneLenListUserData m_userData;
};

class setBoneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit setBoneWidget(QWidget* parent = nullptr);
    ~setBoneWidget() override;

    void setActorModel(osg::ref_ptr<ActorModel> actor);
    void showBoneLengths(const BoneLengthList& lengths);
    void readBoneLengths(BoneLengthList& out) const;
    void setResultText(const QString& text, const QString& styleSheet);
    QString resultText() const;
    // Reads a file into the table; on failure the table keeps its values and the status shows why.
    bool loadBoneLengthFile(const QString& path);
    // Writes the table's values to path (".mcc" appended when missing).
    bool saveBoneLengthFile(const QString& path);
    // Folder of the preset files (default "./Resources/Templates/BonesLength/").
    void setPresetDirectory(const QString& dir) { m_presetDir = dir; }
    QAction* checkedSchemeAction() const { return m_checkedAction; }

public slots:
    void onLoadConfigureFile();
    void onSaveToFile();
    void onApply();
    void onloadMale195Scheme();
    void onloadMale190Scheme();
    void onloadMale185Scheme();
    void onloadMale180Scheme();
    void onloadMale175Scheme();
    void onloadMale170Scheme();
    void onloadMale165Scheme();
    void onloadMale160Scheme();
    void onloadFemale185Scheme();
    void onloadFemale180Scheme();
    void onloadFemale175Scheme();
    void onloadFemale170Scheme();
    void onloadFemale165Scheme();
    void onloadFemale160Scheme();
    void onloadFemale155Scheme();
    void onloadFemale150Scheme();

protected:
    void changeEvent(QEvent* event) override;

private:
    void initSchemeMenu();
    void initBoneTable();
    void initConnections();
    void loadScheme(const QString& fileName, QAction* action);
    void markSchemeAction(QAction* action);
    void showStatus(BoneLengthFileStatus status);

    std::unique_ptr<Ui::setBoneWidget> ui;
    osg::ref_ptr<ActorModel> m_actor;
    QAction* m_checkedAction = nullptr;
    QMenu* m_schemeMenu = nullptr;
    QValidator* m_validator = nullptr;
    QString m_presetDir;
};
