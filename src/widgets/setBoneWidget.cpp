/*
 * Edits bone lengths as text in a table and moves them between three places: files, the table and
 * the actor. The table holds the working values: loading a file fills it, while saving and
 * applying read it back, so a hand edit counts from the moment it is typed. Cells are in
 * centimetres and the lists passed around are a hundred times smaller. A preset chains the same
 * steps: load its file, apply the table, move the check mark. Each file operation reports through
 * the result label, green on success and red on failure.
 */
#include "widgets/setBoneWidget.h"

#include "ui_setBoneWidget.h"

#include "actor/ActorModel.h"
#include "actor/BoneLengthFile.h"
#include "solver/BoneLengths.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "widgets/FileChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
// Both sheets select the label by its object name, so they work only while the form calls it
// resultLabel.
const char* const kGreen = "QLabel#resultLabel {color: green;}";
const char* const kRed = "QLabel#resultLabel {color: red;}";
}  // namespace

// The base handler is not called, which is why the text cursor stays put; the focus it would have
// given must then be set by hand. Accepting the event keeps it from going on to the parent widget.
void BoneLenListLineEdit::mousePressEvent(QMouseEvent* event)
{
    // A read-only editor keeps whatever background it was given.
    if (!isReadOnly())
        setStyleSheet(QStringLiteral("background-color:rgb(255,255,255)"));
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// The preset folder is joined to file names by plain concatenation in loadScheme, so it must end
// with a separator, as must one given to setPresetDirectory.
setBoneWidget::setBoneWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::setBoneWidget>()), m_presetDir(resourcePath(BoneLengthTemplateDir))
{
    ui->setupUi(this);
    for (QPushButton* b : {ui->loadSchemeBtn, ui->saveBtn, ui->applyBtn, ui->selectSchemeBtn})
        b->setStyleSheet(PushButtonStyleRadius5);
    initSchemeMenu();
    initBoneTable();
    initConnections();
}

setBoneWidget::~setBoneWidget() = default;

void setBoneWidget::initSchemeMenu()
{
    // The button is the menu's parent and deletes it; setMenu alone would not take ownership.
    m_schemeMenu = new QMenu(ui->selectSchemeBtn);
    m_schemeMenu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:rgb(240,240,240);color:rgb(0, 0, 0);font:10pt;border:1px solid "
        "rgb(160,160,160);padding:1px;}QMenu::item:hover{background-color:rgb(144,200,246);}"
        "QMenu::item:selected{background-color:rgb(144,200,246);}"));
    // The actions come from the form and addAction does not take them over. An action added here
    // also needs its connection in initConnections and a slot naming its file.
    for (QAction* a : {ui->male195Action, ui->male190Action, ui->male185Action, ui->male180Action,
                       ui->male175Action, ui->male170Action, ui->male165Action, ui->male160Action,
                       ui->female185Action, ui->female180Action, ui->female175Action, ui->female170Action,
                       ui->female165Action, ui->female160Action, ui->female155Action, ui->female150Action})
        m_schemeMenu->addAction(a);
    ui->selectSchemeBtn->setMenu(m_schemeMenu);
}

void setBoneWidget::initBoneTable()
{
    QTableWidget* table = ui->bonesDataTable;
    table->setRowCount(kBoneLengthCount);
    table->setColumnCount(1);
    // One validator serves all rows. It takes up to three digits before the point, the first of
    // three being 0 to 2, and up to two after it: "299.99", "45" and "45." match, while "300" and
    // "45.125" do not.
    m_validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(
            "^(([0-2]?[0-9]?[0-9]{1}[\\.]{1}[0-9]?[0-9]?)|([0-2]?[0-9]?[0-9]{1}))$")),
        this);
    for (int row = 0; row < kBoneLengthCount; ++row) {
        auto* edit = new BoneLenListLineEdit(table);
        edit->setObjectName(QStringLiteral("boneLengthEdit%1").arg(row));
        edit->setValidator(m_validator);
        edit->setStyleSheet(QStringLiteral("background-color:rgb(255,255,255)"));
        edit->setUserData(BoneLenListUserData{row});
        // The table takes ownership of the editor. Row and bone index are the same number, which
        // showBoneLengths and readBoneLengths rely on.
        table->setCellWidget(row, 0, edit);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void setBoneWidget::initConnections()
{
    // Called once, from the constructor; a second call would connect every signal twice and run
    // each load or save two times.
    connect(ui->saveBtn, &QPushButton::clicked, this, &setBoneWidget::onSaveToFile);
    connect(ui->applyBtn, &QPushButton::clicked, this, &setBoneWidget::onApply);
    connect(ui->loadSchemeBtn, &QPushButton::clicked, this, &setBoneWidget::onLoadConfigureFile);
    connect(ui->male195Action, &QAction::triggered, this, &setBoneWidget::onloadMale195Scheme);
    connect(ui->male190Action, &QAction::triggered, this, &setBoneWidget::onloadMale190Scheme);
    connect(ui->male185Action, &QAction::triggered, this, &setBoneWidget::onloadMale185Scheme);
    connect(ui->male180Action, &QAction::triggered, this, &setBoneWidget::onloadMale180Scheme);
    connect(ui->male175Action, &QAction::triggered, this, &setBoneWidget::onloadMale175Scheme);
    connect(ui->male170Action, &QAction::triggered, this, &setBoneWidget::onloadMale170Scheme);
    connect(ui->male165Action, &QAction::triggered, this, &setBoneWidget::onloadMale165Scheme);
    connect(ui->male160Action, &QAction::triggered, this, &setBoneWidget::onloadMale160Scheme);
    connect(ui->female185Action, &QAction::triggered, this, &setBoneWidget::onloadFemale185Scheme);
    connect(ui->female180Action, &QAction::triggered, this, &setBoneWidget::onloadFemale180Scheme);
    connect(ui->female175Action, &QAction::triggered, this, &setBoneWidget::onloadFemale175Scheme);
    connect(ui->female170Action, &QAction::triggered, this, &setBoneWidget::onloadFemale170Scheme);
    connect(ui->female165Action, &QAction::triggered, this, &setBoneWidget::onloadFemale165Scheme);
    connect(ui->female160Action, &QAction::triggered, this, &setBoneWidget::onloadFemale160Scheme);
    connect(ui->female155Action, &QAction::triggered, this, &setBoneWidget::onloadFemale155Scheme);
    connect(ui->female150Action, &QAction::triggered, this, &setBoneWidget::onloadFemale150Scheme);
}

// Fills the table with the lengths computed from the actor's current joints, replacing unsaved
// edits. A null actor only clears the reference: the table keeps its numbers, and onApply then
// reports that there is no model. The preset check mark is not touched.
void setBoneWidget::setActorModel(osg::ref_ptr<ActorModel> actor)
{
    m_actor = actor;
    if (!m_actor)
        return;
    JointPositionTable joints;
    m_actor->getJointPositions(joints);
    BoneLengthList lengths;
    computeBoneLengths(joints, lengths);
    showBoneLengths(lengths);
}

void setBoneWidget::showBoneLengths(const BoneLengthList& lengths)
{
    // Stops at the shorter of table and list, so a short list leaves the remaining rows as they
    // were.
    for (int i = 0; i < kBoneLengthCount && i < static_cast<int>(lengths.size()); ++i) {
        auto* edit = qobject_cast<QLineEdit*>(ui->bonesDataTable->cellWidget(i, 0));
        // Metres become centimetres with two decimals: 0.25 is shown as "25.00". Finer digits are
        // lost here, since saving and applying read this text.
        if (edit)
            edit->setText(QString::number(static_cast<double>(lengths[static_cast<std::size_t>(i)] * 100.0f), 'f', 2));
    }
}

// Gives kBoneLengthCount entries in row order whatever the cells hold. An empty or unparsable text
// converts to 0, so a blank cell becomes a zero length and does not shift the later bones.
void setBoneWidget::readBoneLengths(BoneLengthList& out) const
{
    out.clear();
    for (int i = 0; i < kBoneLengthCount; ++i) {
        auto* edit = qobject_cast<QLineEdit*>(ui->bonesDataTable->cellWidget(i, 0));
        const double cm = edit ? edit->text().toDouble() : 0.0;
        // Inverse of the scaling in showBoneLengths: "25.00" gives 0.25.
        out.push_back(static_cast<float>(cm * 0.01));
    }
}

void setBoneWidget::setResultText(const QString& text, const QString& styleSheet)
{
    ui->resultLabel->setText(text);
    ui->resultLabel->setStyleSheet(styleSheet);
}

QString setBoneWidget::resultText() const { return ui->resultLabel->text(); }

void setBoneWidget::showStatus(BoneLengthFileStatus status)
{
    setResultText(boneLengthStatusText(status),
                  QString::fromLatin1(isBoneLengthSuccess(status) ? kGreen : kRed));
}

bool setBoneWidget::loadBoneLengthFile(const QString& path)
{
    // Reading into a local list is what keeps the table intact on failure; it is copied to the
    // cells only after the status is known to be a success.
    BoneLengthList lengths;
    const BoneLengthFileStatus status = readBoneLengthFile(path, lengths);
    showStatus(status);
    if (!isBoneLengthSuccess(status))
        return false;
    showBoneLengths(lengths);
    return true;
}

bool setBoneWidget::saveBoneLengthFile(const QString& path)
{
    BoneLengthList lengths;
    readBoneLengths(lengths);
    // The suffix is completed before writing, so the file created may have a longer name than the
    // path passed in.
    const BoneLengthFileStatus status = writeBoneLengthFile(withBoneLengthSuffix(path), lengths);
    showStatus(status);
    return isBoneLengthSuccess(status);
}

void setBoneWidget::onLoadConfigureFile()
{
    const QString path = filechooser::openFileName(this, QCoreApplication::translate("QObject", "选择一个配置文件"),
                                                      QDir::currentPath(), tr("*.mcc"));
    // An empty path ends the action without changing the table or the last status text.
    if (!path.isEmpty())
        loadBoneLengthFile(path);
}

void setBoneWidget::onSaveToFile()
{
    const QString path = filechooser::saveFileName(this, QCoreApplication::translate("QObject", "骨骼长度数据另存为："),
                                                      QString(), tr("*.mcc"));
    if (!path.isEmpty())
        saveBoneLengthFile(path);
}

// Sends the table's values to the actor. Success writes no message, so after a preset the label
// still shows the result of reading its file; a missing actor or a refused list replaces that text
// in red.
void setBoneWidget::onApply()
{
    if (!m_actor) {
        setResultText(QCoreApplication::translate("QObject", "不存在动画模型"), QString::fromLatin1(kRed));
        return;
    }
    BoneLengthList lengths;
    readBoneLengths(lengths);
    // A list that gives no complete skeleton (zeros, a too short hand) never reaches the actor.
    if (!m_actor->applyBoneLengths(lengths))
        showStatus(BoneLengthFileStatus::InvalidLength);
}

// Keeps at most one preset checked. An action becomes checkable on its first successful load, and
// this has to come first because setChecked does nothing on an action that is not checkable.
void setBoneWidget::markSchemeAction(QAction* action)
{
    action->setCheckable(true);
    // Choosing the current preset again must not uncheck it, hence the comparison.
    if (m_checkedAction && m_checkedAction != action)
        m_checkedAction->setChecked(false);
    m_checkedAction = action;
    action->setChecked(true);
}

void setBoneWidget::loadScheme(const QString& fileName, QAction* action)
{
    // A preset that cannot be read is not applied and keeps the check mark where it was.
    if (!loadBoneLengthFile(m_presetDir + fileName)) {
        // Triggering a checkable action toggled its mark; put it back.
        action->setChecked(action == m_checkedAction);
        return;
    }
    // Applies what the table now shows, so the actor gets the file's lengths rounded to 0.01 cm.
    // The check mark follows the successful read and does not depend on what the actor answers.
    onApply();
    markSchemeAction(action);
}

// Each slot pairs one file name in the preset folder with the action that carries its mark; the
// two must name the same size, or the menu would mark a preset other than the loaded one.
void setBoneWidget::onloadMale195Scheme() { loadScheme(QStringLiteral("male195.mcc"), ui->male195Action); }
void setBoneWidget::onloadMale190Scheme() { loadScheme(QStringLiteral("male190.mcc"), ui->male190Action); }
void setBoneWidget::onloadMale185Scheme() { loadScheme(QStringLiteral("male185.mcc"), ui->male185Action); }
void setBoneWidget::onloadMale180Scheme() { loadScheme(QStringLiteral("male180.mcc"), ui->male180Action); }
void setBoneWidget::onloadMale175Scheme() { loadScheme(QStringLiteral("male175.mcc"), ui->male175Action); }
void setBoneWidget::onloadMale170Scheme() { loadScheme(QStringLiteral("male170.mcc"), ui->male170Action); }
void setBoneWidget::onloadMale165Scheme() { loadScheme(QStringLiteral("male165.mcc"), ui->male165Action); }
void setBoneWidget::onloadMale160Scheme() { loadScheme(QStringLiteral("male160.mcc"), ui->male160Action); }
void setBoneWidget::onloadFemale185Scheme() { loadScheme(QStringLiteral("female185.mcc"), ui->female185Action); }
void setBoneWidget::onloadFemale180Scheme() { loadScheme(QStringLiteral("female180.mcc"), ui->female180Action); }
void setBoneWidget::onloadFemale175Scheme() { loadScheme(QStringLiteral("female175.mcc"), ui->female175Action); }
void setBoneWidget::onloadFemale170Scheme() { loadScheme(QStringLiteral("female170.mcc"), ui->female170Action); }
void setBoneWidget::onloadFemale165Scheme() { loadScheme(QStringLiteral("female165.mcc"), ui->female165Action); }
void setBoneWidget::onloadFemale160Scheme() { loadScheme(QStringLiteral("female160.mcc"), ui->female160Action); }
void setBoneWidget::onloadFemale155Scheme() { loadScheme(QStringLiteral("female155.mcc"), ui->female155Action); }
void setBoneWidget::onloadFemale150Scheme() { loadScheme(QStringLiteral("female150.mcc"), ui->female150Action); }

void setBoneWidget::changeEvent(QEvent* event)
{
    // The cell editors are created in initBoneTable and not by the form, so retranslating leaves
    // their numbers alone.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
