#pragma once
// The program's standard modal boxes. GUI thread only.

#include <QMessageBox>
#include <QString>

// Modal question box with the buttons "确定" (Yes) and "取消" (No); returns the button pressed.
QMessageBox::StandardButton showYesNoBox(const QString& text, const QString& title);
// Modal information box with one button "确定".
void showInfoBox(const QString& text);
// Modal information box with the standard OK button (the folder messages of start-up).
void showNoticeBox(const QString& text);
// Shows the yes/no box "错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。" (title "提示")
// when the application's folder path contains common Chinese ideographs (U+4E00..U+9FA5); the
// answer changes nothing and start-up continues either way. Returns true when the path passed.
bool checkInstallPathAscii();
// The same check of another folder path.
bool checkInstallPathAscii(const QString& folder);
