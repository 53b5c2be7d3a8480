#pragma once
// The look of the program's shared yes/no box, read off a box that a test's dialog runner caught:
// its icon, window icon, the style of its children and buttons, title, text and button labels.

#include "core/tables/ResourcePaths.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

struct YesNoBoxLook
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool programIcon = false;      // the window icon is the program's icon file
    QStringList opaqueChildren;    // children but the buttons without the transparent background
    QString styleSheet;
    QString title;
    QString text;
    QStringList buttons;

    static YesNoBoxLook of(const QMessageBox& box)
    {
        YesNoBoxLook look;
        look.icon = box.icon();
        const QSize size(32, 32);
        const QImage expected = QIcon(WindowIconPath).pixmap(size).toImage();
        look.programIcon = !expected.isNull() && box.windowIcon().pixmap(size).toImage() == expected;
        // The buttons keep their own face (a transparent one is drawn dark under its dark text).
        for (const QWidget* child : box.findChildren<QWidget*>())
            if (!qobject_cast<const QAbstractButton*>(child) &&
                child->styleSheet() != QLatin1String("background-color: transparent"))
                look.opaqueChildren << QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                                           child->objectName();
        look.styleSheet = box.styleSheet();
        look.title = box.windowTitle();
        look.text = box.text();
        for (const QAbstractButton* b : box.buttons())
            look.buttons << b->text();
        return look;
    }
};

/// The warning about an install folder named with Chinese ideographs, in the shared yes/no box:
/// question icon, the program's icon, transparent children (but the buttons), the box's button
/// style, two buttons.
inline void expectInstallPathWarning(const YesNoBoxLook& look)
{
    EXPECT_EQ(look.icon, QMessageBox::Question);
    EXPECT_TRUE(look.programIcon);
    EXPECT_TRUE(look.opaqueChildren.isEmpty()) << look.opaqueChildren.join(", ").toStdString();
    EXPECT_EQ(look.styleSheet, QStringLiteral("QPushButton {font-size:12px; width:50px; height:20px; }"));
    EXPECT_EQ(look.title, QString::fromUtf8("提示"));
    EXPECT_EQ(look.text, QString::fromUtf8("错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。"));
    EXPECT_EQ(look.buttons.size(), 2);
}
