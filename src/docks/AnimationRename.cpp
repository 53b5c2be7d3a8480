#include "docks/AnimationRename.h"

#include "ui_AnimationRename.h"

#include "core/tables/ResourcePaths.h"
#include "takes/TakeFileOperations.h"
#include "widgets/TextRoom.h"

#include <QIcon>
#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

namespace {

// The widest the name field grows to (a name longer than this scrolls).
constexpr int NameFieldWidest = 420;
// The longest name typed; a longer name of the program's own (a long actor name) is kept whole.
constexpr int NameLongest = 64;

}  // namespace

AnimationRename::AnimationRename(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AnimationRename>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    // A take's name holds what the program itself puts there (the recording time, an actor name
    // with blanks, dashes or any letters): only what would move the take out of its folder or
    // break its line in a listing, a slash, a backslash or a control character, is kept out, and
    // the message line says so when one is typed.
    ui->LE_newFileName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^/\\\\\\x00-\\x1f\\x7f]*$")), ui->LE_newFileName));
    ui->LE_newFileName->setMaxLength(NameLongest);
    ui->LE_newFileName->installEventFilter(this);
    connect(ui->LE_newFileName, &QLineEdit::inputRejected, this,
            [this] { showProblem(tr("文件名不能含有 / 或 \\，最多 %1 个字符").arg(ui->LE_newFileName->maxLength())); });
    connect(ui->PBTN_confirm, &QPushButton::clicked, this, &AnimationRename::confirm);
    connect(ui->PBTN_cancle, &QPushButton::clicked, this, &AnimationRename::cancle);
}

AnimationRename::~AnimationRename() = default;

void AnimationRename::setFilePath(const QString& path)
{
    m_takePath = path;
    m_resultPath = path;
    const QString name = QFileInfo(path).completeBaseName();
    ui->LE_newFileName->setMaxLength(std::max(NameLongest, int(name.size())));
    ui->LE_newFileName->setText(name);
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
    if (name.trimmed().isEmpty()) {
        showProblem(tr("文件名不能为空"));
        return;
    }
    if (name == QFileInfo(m_takePath).completeBaseName()) {
        accept();  // its own name again: nothing to rename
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
