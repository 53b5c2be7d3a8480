/*
 * Builds a numeric input dialog from its generated form, wires both buttons to slots and keeps the
 * number that value() hands out after the dialog has closed.
 */
#include "widgets/customFrame.h"

#include "ui_customFrame.h"

#include <QEvent>
#include <QRegularExpressionValidator>

#include <algorithm>

customFrame::customFrame(const QString& text, float initialValue, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::customFrame>()), inputValue(initialValue)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->_cancleBtn, &QPushButton::clicked, this, &customFrame::onCancle);
    connect(ui->_confirmBtn, &QPushButton::clicked, this, &customFrame::onConfirm);
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]{1,8}$")), this));
    // Comes after setupUi, which writes the form's own title and label texts.
    setWindowTitle(text);
    ui->insertLabel->setText(text);
    if (initialValue > 0.0f && initialValue <= 200.0f)
        ui->lineEdit->setText(QString::number(double(initialValue), 'g', 6));
}

customFrame::~customFrame() = default;

void customFrame::onConfirm()
{
    // Text that does not parse reads as 0 and is stored as 10; 350 is stored as 200.
    inputValue = std::clamp(ui->lineEdit->text().toFloat(), 10.0f, 200.0f);
    accept();
}

void customFrame::onCancle() { reject(); }

bool customFrame::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    return QDialog::event(e);
}
