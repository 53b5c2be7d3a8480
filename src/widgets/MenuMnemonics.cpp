/*
 * Finds the Alt keys that a menu bar's titles claim and clears any action shortcut in the window
 * that equals one of them. dropMnemonicClashes compares against the list from menuBarMnemonics, so
 * menu titles and visibility must be final before it runs.
 */
#include "widgets/MenuMnemonics.h"

#include "core/MnemonicText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

QKeySequence menuMnemonic(const QString& title)
{
    return QKeySequence::mnemonic(title);
}

QList<QKeySequence> menuBarMnemonics(const QMenuBar* bar)
{
    QList<QKeySequence> keys;
    for (const QAction* action : bar->actions()) {
        const QKeySequence key = menuMnemonic(action->text());
        if (action->menu() && action->isVisible() && !key.isEmpty())
            keys.append(key);
    }
    return keys;
}

QStringList dropMnemonicClashes(QWidget* window, const QMenuBar* bar)
{
    const QList<QKeySequence> letters = menuBarMnemonics(bar);
    QStringList dropped;
    // The search follows the object tree, so it covers actions owned by the window or by its
    // descendants at any depth.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->menu() || action->shortcut().isEmpty() || !letters.contains(action->shortcut()))
            continue;
        // The report line is built before the shortcut is cleared, as it quotes the key.
        dropped << withoutMnemonic(action->text()) + QStringLiteral(": ")
                       + action->shortcut().toString(QKeySequence::PortableText);
        action->setShortcut(QKeySequence());
    }
    return dropped;
}

void labelToolBarPlainly(QToolBar* bar)
{
    for (QAction* action : bar->actions())
        if (!action->isSeparator())
            action->setIconText(withoutMnemonic(action->text()));
}
