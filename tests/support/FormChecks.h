#pragma once
// Table check of a form: each row names a child object and what a user sees of it (its text, the
// size it is fixed at, a piece of its style sheet). Empty fields are not checked.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QWidget>

#include <gtest/gtest.h>

struct FormItem
{
    const char* name;
    QString text = {};           // label, button, line edit or group box text; tool tip when "tip:" leads
    QSize fixedSize = {};        // both minimum and maximum; a -1 side is not checked
    const char* styleHas = "";   // a piece of the style sheet
};

inline QString shownText(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return w->windowTitle();
}

inline void checkForm(const QWidget& root, std::initializer_list<FormItem> items)
{
    for (const FormItem& item : items) {
        SCOPED_TRACE(item.name);
        const QString name = QString::fromLatin1(item.name);
        const QWidget* w = name == root.objectName() ? &root : root.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << "no widget " << item.name;
        if (item.text.startsWith(QLatin1String("tip:"))) {
            EXPECT_EQ(w->toolTip(), item.text.mid(4));
        } else if (!item.text.isNull()) {
            EXPECT_EQ(shownText(w), item.text);
        }
        if (item.fixedSize.width() > 0) {
            EXPECT_EQ(w->minimumWidth(), item.fixedSize.width());
            EXPECT_EQ(w->maximumWidth(), item.fixedSize.width());
        }
        if (item.fixedSize.height() > 0) {
            EXPECT_EQ(w->minimumHeight(), item.fixedSize.height());
            EXPECT_EQ(w->maximumHeight(), item.fixedSize.height());
        }
        if (*item.styleHas) {
            EXPECT_TRUE(w->styleSheet().contains(QString::fromUtf8(item.styleHas))) << w->styleSheet().toStdString();
        }
    }
}
