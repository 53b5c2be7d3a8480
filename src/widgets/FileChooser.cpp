#include "widgets/FileChooser.h"

#include "widgets/ModalRunner.h"
#include "widgets/TextRoom.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

namespace filechooser {

namespace {

// The chooser's columns as its model numbers them.
enum Column { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3, ColumnCount = 4 };

// The width an item view's cell needs for a plain text, measured as its delegate measures one.
int cellWidthForText(const QAbstractItemView* view, const QString& text)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.text = text;
    opt.features = QStyleOptionViewItem::HasDisplay;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), view).width();
}

// The widest delegate size hint of the view's shown rows under its root, in one column.
int widestShownItem(const QAbstractItemView* view, int column)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return 0;
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    opt.features = QStyleOptionViewItem::None;
    const QModelIndex root = view->rootIndex();
    int widest = 0;
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex index = model->index(r, column, root);
        widest = std::max(widest, view->itemDelegate(index)->sizeHint(opt, index).width());
    }
    return widest;
}

// The texts the size, type and date columns can show, formatted as the chooser's model formats
// them: the widest size of each unit, the type names of folders, drives, files and the files the
// filters name, and the short date and time of two hours of a late date.
QStringList sampleValues(const QFileDialog& chooser, int column)
{
    QStringList samples;
    const QLocale locales[] = {QLocale::system(), QLocale()};
    switch (column) {
    case SizeColumn:
        for (const QLocale& locale : locales)
            for (qint64 bytes : {qint64(1023), qint64(1048575), qint64(1073741823), qint64(1099511627775)})
                samples << locale.formattedDataSize(bytes);
        break;
    case TypeColumn: {
        // Qt's own catalogue translates the chooser's type texts; held in a variable so that ours
        // does not collect them as texts of the program.
        static const char* const kSuffixFileType = "%1 File";
        for (const char* type : {"Folder", "Drive", "File"})
            samples << QApplication::translate("QFileDialog", type);
        static const QRegularExpression suffix(QStringLiteral("\\*\\.([^\\s;()*]+)"));
        for (const QString& filter : chooser.nameFilters()) {
            auto match = suffix.globalMatch(filter);
            while (match.hasNext()) {
                const QString ext = match.next().captured(1);
                samples << QApplication::translate("QFileDialog", kSuffixFileType).arg(ext.toUpper());
            }
        }
        break;
    }
    case DateColumn:
        for (const QLocale& locale : locales)
            for (int hour : {10, 22})
                samples << locale.toString(QDateTime(QDate(2026, 12, 28), QTime(hour, 58, 58)), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    return samples;
}

// The section width that shows the column's title and the values it can show.
int columnNeed(const QFileDialog& chooser, const QTreeView* view, int column)
{
    int need = textroom::sectionWidthForText(view->header(), column);
    for (const QString& text : sampleValues(chooser, column))
        need = std::max(need, cellWidthForText(view, text));
    return std::max(need, widestShownItem(view, column));
}

int sidebarNeed(const QListView* sidebar)
{
    int widest = 0;
    const QAbstractItemModel* model = sidebar->model();
    for (int r = 0; model && r < model->rowCount(sidebar->rootIndex()); ++r)
        widest = std::max(widest, sidebar->sizeHintForIndex(model->index(r, 0, sidebar->rootIndex())).width());
    return widest + 2 * sidebar->frameWidth() + 2 * sidebar->spacing();
}

int availableWidth(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1600;
}

// Widens the size, type and date columns to their titles and values; returns what they take.
int fitValueColumns(const QFileDialog& chooser, QTreeView* view)
{
    QHeaderView* header = view->header();
    int total = 0;
    for (int c = SizeColumn; c < std::min<int>(ColumnCount, header->count()); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int need = std::max(header->sectionSize(c), columnNeed(chooser, view, c));
        if (header->sectionSize(c) < need)
            header->resizeSection(c, need);
        total += need;
    }
    return total;
}

}  // namespace

void fitToTexts(QFileDialog& chooser)
{
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto* sidebar = chooser.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* view = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* splitter = chooser.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !view || !splitter)
        return;  // a chooser of another make: nothing to measure
    chooser.ensurePolished();
    if (chooser.layout())
        chooser.layout()->activate();  // the parts' geometries at the chooser's current size

    const int sidebarWidth = sidebarNeed(sidebar);
    const int values = fitValueColumns(chooser, view);
    // Around the splitter: the chooser's margins; around the columns: the list's frame and its
    // vertical scroll bar.
    const int around = chooser.width() - splitter->width() + sidebarWidth + splitter->handleWidth() +
                       2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    // The names keep Qt's width where the screen has room for it, and at least their title.
    const int screenWidth = availableWidth(&chooser);
    QHeaderView* header = view->header();
    const int name = std::max(textroom::sectionWidthForText(header, NameColumn),
                              std::min(header->sectionSize(NameColumn), screenWidth - around - values));
    header->resizeSection(NameColumn, name);
    const int width = std::max(chooser.width(), std::min(around + name + values, screenWidth));
    // An explicit size: showing would otherwise shrink the window back to its size hint.
    chooser.resize(width, chooser.height());
    if (chooser.layout()) {
        chooser.layout()->invalidate();
        chooser.layout()->activate();
    }
    splitter->setSizes({sidebarWidth, std::max(0, splitter->width() - sidebarWidth - splitter->handleWidth())});

    // The folder's entries arrive from Qt's gatherer thread after the chooser is shown.
    if (auto* model = chooser.findChild<QFileSystemModel*>()) {
        // The list is the connection's context: the lambda never outlives the chooser.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [&chooser, view] { fitValueColumns(chooser, view); });
    }
}

namespace {

QString run(QFileDialog& chooser)
{
    fitToTexts(chooser);
    if (ModalRunner::run(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return QString();
    return chooser.selectedFiles().first();
}

}  // namespace

QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    QFileDialog chooser(parent, caption, start, filter);
    chooser.setFileMode(QFileDialog::ExistingFile);
    return run(chooser);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    QFileDialog chooser(parent, caption, start, filter);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    return run(chooser);
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& start)
{
    QFileDialog chooser(parent, caption, start);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    return run(chooser);
}

}  // namespace filechooser
