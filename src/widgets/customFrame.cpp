#include "widgets/customFrame.h"

#include "ui_customFrame.h"

#include <QRegularExpressionValidator>

#include <algorithm>

customFrame::customFrame(const QString& text, float initialValue, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::customFrame>()), m_value(initialValue)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(QString(".") + "/Resources/Images/Daktilune.ico"));
    setWindowTitle(text);
    ui->label->setText(text);
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]{1,8}$")), ui->lineEdit));
    if (initialValue > 0.0f && initialValue <= 200.0f)
        ui->lineEdit->setText(QString::number(double(initialValue), 'g', 6));
    connect(ui->okButton, &QPushButton::clicked, this, &customFrame::onOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

customFrame::~customFrame() = default;

void customFrame::onOk()
{
    m_value = std::clamp(ui->lineEdit->text().toFloat(), 10.0f, 200.0f);
    accept();
}
