/*
 * Shows ready-made HTML in a text view and builds two such pages. Both builders are static and
 * return a string, so they need no dialog; the caller passes the result to the constructor. Texts
 * from menus, folders and names are escaped before they are placed between tags, so they appear as
 * written.
 */
#include "shell/HelpTextDialog.h"

#include "ui_HelpTextDialog.h"

#include "core/MnemonicText.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Both values go in with one arg() call: a "%2" inside the first text is not taken for a
// placeholder.
QString row(const QString& what, const QString& key)
{
    return QStringLiteral("<tr><td>%1</td><td style=\"padding-left:16px\"><b>%2</b></td></tr>")
        .arg(what.toHtmlEscaped(), key.toHtmlEscaped());
}

QString heading(const QString& text)
{
    return QStringLiteral("<tr><td colspan=\"2\" style=\"padding-top:8px\"><b>%1</b></td></tr>").arg(text.toHtmlEscaped());
}

}  // namespace

HelpTextDialog::HelpTextDialog(const QString& title, const QString& html, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::HelpTextDialog>())
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->textBrowser->setHtml(html);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

HelpTextDialog::~HelpTextDialog() = default;

QString HelpTextDialog::plainText() const
{
    return ui->textBrowser->toPlainText();
}

QString HelpTextDialog::keysPage(const QMenuBar* bar)
{
    QString rows;
    QString letters;
    // The menus' letters are gathered apart from their entries, because they are listed together
    // under a heading of their own after the last menu.
    for (const QAction* menuAction : bar->actions()) {
        const QMenu* menu = menuAction->menu();
        if (!menu || !menuAction->isVisible())
            continue;
        const QString menuName = withoutMnemonic(menuAction->text());
        // A text such as "E&xit" gives Alt+X; a text without a mnemonic gives an empty sequence
        // and no row.
        const QKeySequence letter = QKeySequence::mnemonic(menuAction->text());
        if (!letter.isEmpty())
            letters += row(tr("打开菜单“%1”").arg(menuName), letter.toString(QKeySequence::NativeText));
        QString entries;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && !action->menu() && action->isVisible() && !action->shortcut().isEmpty())
                entries += row(withoutMnemonic(action->text()), action->shortcut().toString(QKeySequence::NativeText));
        // A menu without any listed key gets no heading.
        if (!entries.isEmpty())
            rows += heading(menuName) + entries;
    }
    rows += heading(tr("菜单")) + letters;
    rows += heading(tr("列表与视图"));
    rows += row(tr("打开数据文件中选中的录制"), tr("Enter"));
    rows += row(tr("三维视图回到起始位置并显示所有演员"), tr("空格"));
    // The rows are markup already and are not escaped again, unlike the sentence above the table.
    return QStringLiteral("<p>%1</p><table>%2</table>")
        .arg(tr("快捷键可在 设置 → 选项 → 快捷键 中更改。").toHtmlEscaped(), rows);
}

QString HelpTextDialog::firstStartPage(const QString& takeFolder, const Names& names)
{
    // A relative folder is made absolute, so the page shows where the takes really lie.
    const QString folder = QDir::toNativeSeparators(QFileInfo(takeFolder).absoluteFilePath());
    const QString paragraphs[] = {
        tr("设备列表列出每套动捕服的演员。以 --simulate 启动时，两个模拟演员代替真实设备：它们在原地不停地运动，无需硬件即可试用录制、回放和导出。"),
        tr("使用真实设备时，先在“%1”面板中校准演员：按提示依次摆出每个姿势并保持不动。").arg(names.calibrationDock),
        tr("录制：选择“%1”（或时间轴上的录制按钮），结束时选择“%2”。每个演员的录制各成一个文件。")
            .arg(names.record, names.stop),
        tr("录制保存在数据文件夹中：%1。它们列在“%2”面板中；双击或按 Enter 打开一个录制以回放，用“%3”导出。")
            .arg(folder, names.takeManager, names.exportTakes),
        tr("“%1”列出所有快捷键。").arg(names.keys),
    };
    QString html;
    // Escaping comes after the names are filled in, so a dock title or folder containing "&" or
    // "<" is covered as well.
    for (const QString& p : paragraphs)
        html += QStringLiteral("<p>%1</p>").arg(p.toHtmlEscaped());
    return html;
}
