#include "widgets/MessageBoxes.h"

#include "core/PlatformUtils.h"
#include "core/tables/ResourcePaths.h"
#include "widgets/ModalRunner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

// The boxes run through ModalRunner, so a test's dialog runner answers them instead of blocking.
namespace {

// Shared look of the two standard boxes: the window icon and transparent child widgets. The
// buttons keep their own face: a transparent one is drawn dark under its dark text.
void applyBoxLook(QMessageBox& box)
{
    box.setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    for (QWidget* child : box.findChildren<QWidget*>())
        if (!qobject_cast<QAbstractButton*>(child))
            child->setStyleSheet("background-color: transparent");
}

}  // namespace

QMessageBox::StandardButton showYesNoBox(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("PlatformUtils", "确定"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("PlatformUtils", "取消"));
    box.setStyleSheet("QPushButton {font-size:12px; width:50px; height:20px; }");
    applyBoxLook(box);
    return QMessageBox::StandardButton(ModalRunner::run(box));
}

void showInfoBox(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("PlatformUtils", "确定"));
    box.setStyleSheet("QPushButton { width:50px; height:20px; }");
    applyBoxLook(box);
    ModalRunner::run(box);
}

void showNoticeBox(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    box.setStyleSheet("QPushButton { width:40px; height:20px; }");
    ModalRunner::run(box);
}

bool checkInstallPathAscii() { return checkInstallPathAscii(QCoreApplication::applicationDirPath()); }

bool checkInstallPathAscii(const QString& folder)
{
    if (!pathHasChineseCharacters(folder))
        return true;
    showYesNoBox(QCoreApplication::translate("PlatformUtils", "错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。"),
                 QCoreApplication::translate("PlatformUtils", "提示"));
    return false;
}
