// Qt's file chooser as the program opens it (a take to open, the export folder, the package file,
// and the chooser on its own with a long folder name in its sidebar) shows its sidebar entries and
// its column titles and values whole in Chinese, English and Japanese, with no sideways scrolling
// of its list at its default size.
#include "core/ConfigReadWrite.h"
#include "docks/AnimationManagerDock.h"
#include "docks/ExportFileDialog.h"
#include "docks/PackageFileDlg.h"
#include "ui_PackageFileDlg.h"
#include "widgets/FileChooser.h"
#include "widgets/ModalRunner.h"
#include "widgets/TextRoom.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QListView>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

namespace {

const char* const LanguageNames[] = {"Chinese", "English", "Japanese"};

// The entries of the folder the chooser lists: a folder, a take and an archive, with sizes that
// need more than bytes.
void fillFolder(const QString& path)
{
    QDir(path).mkpath(QString::fromUtf8("录制 2026-12 テイク"));
    for (const auto& [name, bytes] : {std::pair<const char*, int>{"walk.RAW", 1536000}, {"walk.zip", 2048}}) {
        QFile f(path + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
}

int hintWidth(const QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    opt.features = QStyleOptionViewItem::None;
    return view->itemDelegate(index)->sizeHint(opt, index).width();
}

// Every text of the shown chooser that does not show whole: sidebar entries wider than the
// sidebar, column titles and values wider than their columns, and columns that run past the
// list's right edge.
QStringList cutTexts(QFileDialog& chooser)
{
    QStringList cut;
    auto* sidebar = chooser.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!sidebar || !list)
        return {QStringLiteral("not Qt's own chooser")};
    const QAbstractItemModel* places = sidebar->model();
    for (int r = 0; r < places->rowCount(sidebar->rootIndex()); ++r) {
        const QModelIndex index = places->index(r, 0, sidebar->rootIndex());
        if (sidebar->sizeHintForIndex(index).width() > sidebar->viewport()->width())
            cut << QStringLiteral("sidebar \"%1\" needs %2, has %3")
                       .arg(index.data().toString())
                       .arg(sidebar->sizeHintForIndex(index).width())
                       .arg(sidebar->viewport()->width());
    }
    const QHeaderView* header = list->header();
    const QAbstractItemModel* files = list->model();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int has = header->sectionSize(c);
        const int title = textroom::sectionWidthForText(header, c);
        if (title > has)
            cut << QStringLiteral("title \"%1\" needs %2, has %3")
                       .arg(files->headerData(c, Qt::Horizontal).toString())
                       .arg(title)
                       .arg(has);
        for (int r = 0; r < files->rowCount(list->rootIndex()); ++r) {
            const QModelIndex index = files->index(r, c, list->rootIndex());
            const int need = hintWidth(list, index);
            if (c > 0 && need > has)  // names are as long as users make them
                cut << QStringLiteral("\"%1\" needs %2, has %3").arg(index.data().toString()).arg(need).arg(has);
        }
    }
    if (header->length() > list->viewport()->width())
        cut << QStringLiteral("columns need %1, list has %2").arg(header->length()).arg(list->viewport()->width());
    return cut;
}

// Shows the chooser, lets it list its folder and returns what it cuts.
QStringList cutTextsWhenShown(QFileDialog& chooser)
{
    auto* model = chooser.findChild<QFileSystemModel*>();
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    chooser.show();
    // The folder's entries come from Qt's gatherer thread.
    if (loaded.isEmpty())
        loaded.wait(5000);
    QCoreApplication::processEvents();
    QStringList cut = cutTexts(chooser);
    chooser.hide();
    return cut;
}

class FileChooserFit : public ::testing::TestWithParam<int>
{
protected:
    QTranslator qt;
    QTemporaryDir dir;
    QString folder;
    QStringList seen;  // what each chooser the program ran cut, one line per chooser
    int choosers = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("takes"));
        ASSERT_TRUE(QDir().mkpath(folder));
        fillFolder(folder);
        // The program's settings and the state Qt's chooser keeps between runs, in the test's folder.
        ConfigReadWrite::setSettingsFilePath(dir.filePath(QStringLiteral("config.ini")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("user")));
        const int language = GetParam();
        if (language != 1) {
            ASSERT_TRUE(qt.load(language == 0 ? QStringLiteral("qt_zh_CN") : QStringLiteral("qt_ja"),
                                QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
                << "Qt's catalogues missing: install qttranslations5-l10n (scripts/setup.sh)";
            qApp->installTranslator(&qt);
        }
        ModalRunner::setDialogRunner([this](QDialog& dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(&dialog);
            EXPECT_NE(chooser, nullptr) << dialog.metaObject()->className();
            if (chooser) {
                ++choosers;
                const QStringList cut = cutTextsWhenShown(*chooser);
                if (!cut.isEmpty())
                    seen << chooser->windowTitle() + QStringLiteral(": ") + cut.join(QStringLiteral("; "));
            }
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        ModalRunner::setDialogRunner({});
        qApp->removeTranslator(&qt);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        ConfigReadWrite::setSettingsFilePath(QString());
    }
};

TEST_P(FileChooserFit, ChoosersTheProgramOpensShowTheirTextsWhole)
{
    {
        const QString before = QDir::currentPath();
        AnimationManagerDock dock;
        ASSERT_TRUE(QDir::setCurrent(folder));  // the take chooser starts in the current folder
        dock.onOpenAction();
        QDir::setCurrent(before);
    }
    {
        ExportFileDialog dialog;
        dialog.onSelectDirectory();
    }
    {
        PackageFileDlg dialog(folder + QStringLiteral("/walk.RAW"));
        dialog.form()->lineEdit_savePath->setText(folder + QStringLiteral("/walk.zip"));
        dialog.slotClickBrowse();
    }
    EXPECT_EQ(choosers, 3);
    EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
}

// Qt sizes the sidebar for its first entry alone: a long folder name below it is cut unless the
// chooser is fitted.
TEST_P(FileChooserFit, SidebarHoldsItsLongestEntry)
{
    const QString longName = QString::fromUtf8("录制文件夹 テイク Takes");
    ASSERT_TRUE(QDir(folder).mkpath(longName));
    for (const bool fitted : {false, true}) {
        QFileDialog chooser(nullptr, QStringLiteral("caption"), folder, QStringLiteral("*.raw *.RAW"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setSidebarUrls({QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(folder + '/' + longName)});
        if (fitted)
            filechooser::fitToTexts(chooser);
        const QStringList cut = cutTextsWhenShown(chooser);
        if (fitted)
            EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        else
            EXPECT_FALSE(cut.filter(longName).isEmpty()) << "Qt's own sizing holds the long entry: the test tells nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FileChooserFit, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(LanguageNames[info.param]); });

}  // namespace
