#include "docks/AnimationRename.h"

#include "ui_AnimationRename.h"

#include "core/tables/ResourcePaths.h"
#include "takes/TakeFileOperations.h"
#include "widgets/TextRoom.h"

#include <QIcon>
#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// The widest the name field grows to (a name longer than this scrolls).
constexpr int NameFieldWidest = 420;

}  // namespace

AnimationRename::AnimationRename(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AnimationRename>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->LE_newFileName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9_]{0,50}$")), ui->LE_newFileName));
    ui->LE_newFileName->setMaxLength(64);
    ui->LE_newFileName->installEventFilter(this);
    connect(ui->PBTN_confirm, &QPushButton::clicked, this, &AnimationRename::confirm);
    connect(ui->PBTN_cancle, &QPushButton::clicked, this, &AnimationRename::cancle);
}

AnimationRename::~AnimationRename() = default;

void AnimationRename::setFilePath(const QString& path)
{
    m_takePath = path;
    m_resultPath = path;
    const QString fileName = QFileInfo(path).fileName();
    ui->LE_newFileName->setText(fileName.section('.', 0, 0));
    // A recorded take's name starts with its date: the field grows with the name (up to a width
    // the dialog keeps on a screen) and shows it from its first character.
    textroom::fitNameField(ui->LE_newFileName, NameFieldWidest);
    textroom::fitToLayout(this);
}

bool AnimationRename::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->LE_newFileName && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, ui->LE_newFileName, [edit = ui->LE_newFileName] {
            // Selected from the end back to the start: the cursor, and the view, stay at its beginning.
            edit->setSelection(edit->text().size(), -edit->text().size());
        });
    return QDialog::eventFilter(watched, event);
}

void AnimationRename::showProblem(const QString& text)
{
    ui->legalCheckLabel->setText(text);
    ui->legalCheckLabel->setStyleSheet(QStringLiteral("QLabel#legalCheckLabel {color: red;}"));
}

void AnimationRename::confirm()
{
    const QString name = ui->LE_newFileName->text();
    if (name.isEmpty()) {
        showProblem(tr("文件名不能为空"));
        return;
    }
    if (!QFileInfo(m_takePath).isFile()) {
        accept();  // the take vanished: nothing to rename
        return;
    }
    QString newPath, error;
    if (!takefiles::renameTake(m_takePath, name, &newPath, &error, m_files ? *m_files : TakeFileLayer::system())) {
        showProblem(error);
        return;
    }
    m_resultPath = newPath;
    accept();
}

void AnimationRename::cancle()
{
    m_resultPath = m_takePath;
    reject();
}
