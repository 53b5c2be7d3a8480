/*
 * Records which of three answers the radio buttons stand for and, on OK, builds the file name for
 * a rename. Each radio slot stores its action and calls updateOk(), which also runs on every edit
 * of the name. The caller reads the answer after the dialog closes.
 */
#include "docks/SameFileCopyToTipsDlg.h"

#include "ui_SameFileCopyToTipsDlg.h"

#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "widgets/TextRoom.h"

#include <QIcon>
#include <QRegularExpressionValidator>

SameFileCopyToTipsDlg::SameFileCopyToTipsDlg(const QString& clashingFileName, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SameFileCopyToTipsDlg>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->radioButton_cancel->setText(tr("取消"));
    ui->pushButton_OK->setStyleSheet(PushButtonStyleRadius5);
    // The pattern's limit of 50 characters is tighter than the length of 64 set below. It also
    // accepts an empty text, which is why updateOk() has to check for one.
    ui->lineEdit_newName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9_]{0,50}$")), ui->lineEdit_newName));
    ui->lineEdit_newName->setMaxLength(64);
    ui->label_title->setText(ui->label_title->text() + clashingFileName);
    // The form's fixed size holds the Chinese texts; a longer text (or file name) widens it.
    textroom::fitTexts(this);
    textroom::fitToLayout(this);
    // The signals are not connected yet, so the field, the button and the action are brought into
    // line by hand.
    ui->widget_rename->setEnabled(false);
    ui->radioButton_cover->setChecked(true);
    m_selectedAction = 1;
    connect(ui->radioButton_cancel, &QRadioButton::toggled, this, &SameFileCopyToTipsDlg::slotClickCancel);
    connect(ui->radioButton_cover, &QRadioButton::toggled, this, &SameFileCopyToTipsDlg::slotClickCover);
    connect(ui->radioButton_rename, &QRadioButton::toggled, this, &SameFileCopyToTipsDlg::slotClickRename);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &SameFileCopyToTipsDlg::slotClickOK);
    connect(ui->lineEdit_newName, &QLineEdit::textChanged, this, &SameFileCopyToTipsDlg::updateOk);
}

SameFileCopyToTipsDlg::~SameFileCopyToTipsDlg() = default;

// Switching buttons fires two toggles, one off and one on. Only the "on" one stores an action, so
// their order does not matter.
void SameFileCopyToTipsDlg::slotClickCancel(bool on)
{
    if (on)
        m_selectedAction = 0;
    updateOk();
}

void SameFileCopyToTipsDlg::slotClickCover(bool on)
{
    if (on)
        m_selectedAction = 1;
    updateOk();
}

void SameFileCopyToTipsDlg::slotClickRename(bool on)
{
    if (on)
        m_selectedAction = 2;
    ui->widget_rename->setEnabled(on);
    updateOk();
}

void SameFileCopyToTipsDlg::updateOk()
{
    // A rename needs a name: an empty one would give the file ".RAW".
    ui->pushButton_OK->setEnabled(m_selectedAction != 2 || !ui->lineEdit_newName->text().isEmpty());
}

// Runs for all three actions, so even "cancel" ends as accepted and the caller must check
// getSelectedAction(). The name matters only for a rename: walk becomes walk.RAW.
void SameFileCopyToTipsDlg::slotClickOK()
{
    m_newFileName = ui->lineEdit_newName->text();
    if (!m_newFileName.endsWith(QStringLiteral(".RAW")))
        m_newFileName += QStringLiteral(".RAW");
    accept();
}
