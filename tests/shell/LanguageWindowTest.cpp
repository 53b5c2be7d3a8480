// The window in English and in Japanese: the main window, every dock and every dialog that a shown
// menu or tool-bar entry opens show no untranslated Chinese text. And the application font that
// start-up picks covers the menus' Chinese texts.
#include "CatalogueReader.h"
#include "LogCapture.h"
#include "ShellFixture.h"

#include "ui_MotionSimple.h"

#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "shell/StartupLocale.h"
#include "widgets/ModalRunner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTranslator>

namespace {

// Texts shown to the user, each with where it was found.
class TextWalk
{
public:
    // Where each text was found is kept as a path that grows on the way down: " / " leads to a
    // widget and " > " to a menu entry, so a failure names the place to look.
    struct Text
    {
        QString where;
        QString text;
    };
    std::vector<Text> texts;

    // Blank texts are dropped here, so the walkers pass in tool tips, titles and placeholders
    // without checking them first. The text itself is kept untrimmed.
    void add(const QString& where, const QString& text)
    {
        if (!text.trimmed().isEmpty())
            texts.push_back({where, text});
    }

    // Works together with addMenu: an entry with a submenu descends into it, and a hidden entry
    // hides its whole submenu from the walk. QAction gives its text as the tool tip when none is
    // set, so one entry often adds the same words twice.
    void addAction(const QString& where, QAction* action)
    {
        if (action->isSeparator() || !action->isVisible())
            return;
        const QString at = where + QStringLiteral(" > ") + actionName(action);
        add(at, action->text());
        add(at + QStringLiteral(" (tool tip)"), action->toolTip());
        add(at + QStringLiteral(" (status tip)"), action->statusTip());
        if (action->menu())
            addMenu(at, action->menu());
    }

    void addMenu(const QString& where, QMenu* menu)
    {
        add(where + QStringLiteral(" (menu title)"), menu->title());
        for (QAction* action : menu->actions())
            addAction(where, action);
    }

    // Visits every cell and recurses into the children, which by Qt's convention hang below column
    // 0. Headers belong to the whole model, so they are read just at the top call, where the
    // parent is invalid.
    void addModel(const QString& where, const QAbstractItemModel* model, const QModelIndex& parent = {})
    {
        if (!model)
            return;
        if (!parent.isValid()) {
            for (int c = 0; c < model->columnCount(); ++c)
                add(where + QStringLiteral(" (header)"), model->headerData(c, Qt::Horizontal).toString());
        }
        for (int r = 0; r < model->rowCount(parent); ++r)
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                add(where + QStringLiteral(" (item)"), index.data(Qt::DisplayRole).toString());
                add(where + QStringLiteral(" (item tool tip)"), index.data(Qt::ToolTipRole).toString());
                if (c == 0 && model->hasChildren(index))
                    addModel(where, model, index);
            }
    }

    // The widget and its descendants that show when `root` shows.
    void addWidgetTree(const QString& where, QWidget* root)
    {
        // isVisibleTo(root) asks whether a widget would show once root does, so a dialog that has
        // not been shown yet can be walked. The root itself is exempt from that test, which lets a
        // closed dock be walked as its own root.
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (w != root && !w->isVisibleTo(root))
                continue;
            addWidget(where + QStringLiteral(" / ") + widgetName(w), w);
        }
    }

    static QString widgetName(const QObject* o)
    {
        const QString name = o->objectName();
        return QString::fromLatin1(o->metaObject()->className()) +
               (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
    }
    static QString actionName(QAction* a) { return a->objectName().isEmpty() ? a->text() : a->objectName(); }

private:
    // The casts are separate checks, not a chain of alternatives, because one widget can match
    // several of them. Window titles are read just for windows and docks, since other widgets do
    // not display theirs.
    void addWidget(const QString& at, QWidget* w)
    {
        if (w->isWindow() || qobject_cast<QDockWidget*>(w))
            add(at + QStringLiteral(" (title)"), w->windowTitle());
        add(at + QStringLiteral(" (tool tip)"), w->toolTip());
        add(at + QStringLiteral(" (status tip)"), w->statusTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(at, b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(at, l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(at, g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                add(at + QStringLiteral(" (tab)"), t->tabText(i));
                add(at + QStringLiteral(" (tab tool tip)"), t->tabToolTip(i));
            }
        if (auto* t = qobject_cast<QToolBox*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(at + QStringLiteral(" (page)"), t->itemText(i));
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                add(at + QStringLiteral(" (item)"), c->itemText(i));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(at, e->text());
            add(at + QStringLiteral(" (placeholder)"), e->placeholderText());
        }
        if (auto* e = qobject_cast<QTextEdit*>(w))
            add(at, e->toPlainText());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            add(at, e->toPlainText());
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            add(at, s->text());
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            // A header is itself an item view that shares its table's or tree's model. Without
            // this check the same items would be walked again below the header; addModel already
            // reads the header texts.
            if (!qobject_cast<QHeaderView*>(w))
                addModel(at, v->model());
        }
        if (auto* s = qobject_cast<QStatusBar*>(w))
            add(at, s->currentMessage());
        // addMenu goes through a menu's actions itself, so the plain loop over the actions is for
        // the other widgets. Running both would add each menu entry twice.
        if (auto* m = qobject_cast<QMenu*>(w))
            addMenu(at, m);
        else
            for (QAction* a : w->actions())
                addAction(at, a);
    }
};

// Characters of Chinese (and Japanese) script.
bool isCjk(uint c)
{
    // The first range also takes in kana and CJK punctuation, and the fourth takes in full-width
    // forms. 中 (0x4E2D) falls in the first and the full-width colon (0xFF1A) in the fourth, so an
    // English text with nothing but a full-width colon left in it still counts.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool hasCjk(const QString& text)
{
    // Goes by code points, not QChars: a character from 0x20000 upwards is a surrogate pair in a
    // QString, and neither half would match that range.
    for (uint c : text.toUcs4())
        if (isCjk(c))
            return true;
    return false;
}

QString withoutMnemonic(QString text)
{
    // The bracketed suffix must go before the bare ampersand: "打开(&O)" becomes "打开", while the
    // other order would leave "打开(O)". "File &name:" has no such suffix and becomes "File name:".
    // A suffix followed by more text, as in "文件名称(&N)：", loses just its ampersand.
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return text.remove(QLatin1Char('&'));
}

// The language entries name each language in its own script.
const QSet<QString> kLanguageNames{QStringLiteral("中文"), QStringLiteral("日本語")};

// The parameter is the language number: 1 for English, 2 for Japanese. ShellFixture is already a
// test fixture, so the parameter comes in through WithParamInterface; TestWithParam would bring a
// second Test base.
class LanguageWindow : public ShellFixture, public ::testing::WithParamInterface<int>
{
protected:
    QTranslator translator;
    TextWalk walk;
    QSet<QString> chineseSources;    // Chinese texts of the sources
    QSet<QString> japaneseTexts;     // texts of the Japanese catalogue's translations

    // Writes the setting and installs the catalogue before a test calls build(), so that the
    // window is created with the translations already in place.
    void SetUp() override
    {
        ShellFixture::SetUp();
        const int language = GetParam();
        writeIni(QByteArray("[Setting]\nLanguage=") + QByteArray::number(language) + "\n");
        // Start-up loads the catalogue from the run folder, the folder the tests run in.
        ASSERT_TRUE(installLanguage(*qApp, translator, language)) << "kinovara_*.qm missing: build 'translations'";
        QString error;
        // The Japanese catalogue supplies the Chinese source texts for the lookup in
        // untranslated(). An entry with a type is not counted as translated: its source goes into
        // chineseSources, but its translation stays out of japaneseTexts. A Chinese source that
        // the window still shows is therefore reported.
        for (const CatalogueEntry& e : readCatalogue(QStringLiteral(KINO_SOURCE_DIR "/translations/kinovara_ja.ts"), &error)) {
            if (hasCjk(e.source))
                chineseSources.insert(e.source);
            if (e.type.isEmpty())
                japaneseTexts.insert(e.translation);
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    void TearDown() override
    {
        // The application outlives the fixture, and so do the runners, whose lambdas hold this
        // fixture's address. Both are cleared before the members they use are destroyed.
        qApp->removeTranslator(&translator);
        ModalRunner::setDialogRunner({});
        ModalRunner::setMenuRunner({});
        ShellFixture::TearDown();
    }

    // Whether the text, as shown in this language, still carries Chinese.
    bool untranslated(const QString& text) const
    {
        // The whole text has to equal a language's name, apart from its mnemonic. A longer text
        // that merely contains 中文 is still checked.
        if (kLanguageNames.contains(withoutMnemonic(text)))
            return false;
        if (GetParam() == 1)
            return hasCjk(text);
        // Japanese shares the Chinese characters: a Chinese text is one Japanese cannot write
        // (simplified characters) or a source text shown as it is.
        static QTextCodec* const shiftJis = QTextCodec::codecForName("Shift-JIS");
        // Each character is tried on its own, and one simplified character is enough. 设 has no
        // Shift-JIS code, so 设置 is reported here, while 取消 passes because Japanese writes both
        // characters too. Without the codec this step finds nothing and the lookup below decides
        // alone.
        for (uint c : text.toUcs4())
            if (shiftJis && isCjk(c) && !shiftJis->canEncode(QString::fromUcs4(&c, 1)))
                return true;
        // Catches Chinese made up of shared characters, such as 取消, when it is a source text. A
        // source that is also some entry's Japanese translation is accepted, because the two
        // cannot be told apart on screen. Both forms are looked up because Qt strips the mnemonic
        // when it derives a tool tip from an entry's text.
        for (const QString& t : {text, withoutMnemonic(text)})
            if (chineseSources.contains(t) && !japaneseTexts.contains(t))
                return true;
        return false;
    }

    // Walks the dialogs the runners and hooks catch.
    void catchDialogs()
    {
        // The dialog is walked instead of shown. deleteLater keeps it alive for the command that
        // handed it over, until deferred deletions are delivered.
        setDialogRunner([this](QWidget* dialog, DialogShow) {
            walk.addWidgetTree(TextWalk::widgetName(dialog), dialog);
            dialog->deleteLater();
        });
        // Modal dialogs, menus and questions get the answer of a user who backs out: Rejected, no
        // entry chosen, or false. Their texts are gathered before that answer is returned.
        ModalRunner::setDialogRunner([this](QDialog& dialog) {
            walk.addWidgetTree(TextWalk::widgetName(&dialog), &dialog);
            return int(QDialog::Rejected);
        });
        ModalRunner::setMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            walk.addMenu(TextWalk::widgetName(&menu), &menu);
            return nullptr;
        });
        setQuestionHook([this](const QString& title, const QString& text) {
            walk.add(QStringLiteral("question (title)"), title);
            walk.add(QStringLiteral("question"), text);
            return false;
        });
    }

    // Windows a command showed without the runner: walked and closed.
    void walkNewWindows(const QSet<QWidget*>& before)
    {
        // Top-level widgets that are not visible, such as menus not popped up, are passed over.
        // The walk comes before close(), which deletes a window that has WA_DeleteOnClose set.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible())
                continue;
            walk.addWidgetTree(TextWalk::widgetName(w), w);
            w->close();
        }
    }
};

// Gathers texts in three rounds: the window at rest, its docks and menu bar, then whatever each
// entry opens when triggered. They are judged together at the end, so one run lists every
// untranslated text instead of stopping at the first.
TEST_P(LanguageWindow, ShowsNoChineseText)
{
    // Set before build(), so that a box raised during start-up is walked as well.
    catchDialogs();
    MotionSimple& w = build(2);
    w.show();
    // The simulated suits are listed.
    ASSERT_TRUE(waitFor([&] {
        // The lists fill while events run, so this waits until a view that shows in the window has
        // at least one row. Walking earlier could miss the item texts.
        for (auto* view : w.findChildren<QAbstractItemView*>())
            if (view->model() && view->model()->rowCount() > 0 && view->isVisibleTo(&w))
                return true;
        return false;
    }));

    walk.addWidgetTree(QStringLiteral("main window"), &w);
    // The walk of the main window skips closed docks and their contents. Taking each dock as its
    // own root brings them in; an open dock is walked twice, under two different paths.
    for (QDockWidget* dock : w.findChildren<QDockWidget*>())
        walk.addWidgetTree(QStringLiteral("dock ") + TextWalk::widgetName(dock), dock);
    for (QAction* a : w.menuBar()->actions())
        walk.addAction(QStringLiteral("menu bar"), a);

    // Every shown, enabled entry of the menus and tool bars, except the one that ends the program.
    QList<QAction*> entries;
    // A stack of menus still to visit replaces recursion. An entry with a submenu puts that menu
    // on the stack and is not itself an entry to trigger.
    std::vector<QMenu*> menus;
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible() && a->menu())
            menus.push_back(a->menu());
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            if (a->menu())
                menus.push_back(a->menu());
            else
                entries << a;
        }
    }
    // Tool bars often share their QAction objects with the menus. The contains() check keeps such
    // an entry from being triggered twice.
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->isVisible() && !a->isSeparator() && !a->menu() && !entries.contains(a))
                entries << a;
    entries.removeAll(w.form()->exitAction);
    // Guards against passing with hardly anything triggered, should the menus not be found.
    ASSERT_GT(entries.size(), 15);
    for (QAction* a : entries) {
        // Asked just before the trigger rather than while collecting, because an earlier entry may
        // have enabled or disabled this one.
        if (!a->isEnabled())
            continue;
        // Taken afresh for each entry, so that walkNewWindows sees just the windows this trigger
        // brought up.
        QSet<QWidget*> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            before.insert(t);
        a->trigger();
        // Lets windows that the command opens through queued events appear before they are looked
        // for.
        QCoreApplication::processEvents();
        walkNewWindows(before);
        ASSERT_FALSE(w.isQuitting()) << TextWalk::actionName(a).toStdString();
    }
    // processEvents() called outside an event loop does not deliver deferred deletions, so the
    // dialogs caught above are deleted here. The walk holds copies of their texts and does not
    // need them any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The place is part of the line, so removeDuplicates() merges repeats found at the same place,
    // and the same text at two places is listed twice.
    QStringList found;
    for (const TextWalk::Text& t : walk.texts)
        if (untranslated(t.text))
            found << t.where + QStringLiteral(": \"") + t.text + QLatin1Char('"');
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.size() << " untranslated texts of " << walk.texts.size() << ":\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}

// The Window menu names the pose-calibration and take docks as their title bars do.
TEST_P(LanguageWindow, WindowMenuNamesTheDocksByTheirTitles)
{
    MotionSimple& w = build(0);
    const std::pair<QAction*, QDockWidget*> pairs[] = {
        {w.form()->actorDetailAction, w.operationsDock()},
        {w.form()->action_recordManager, w.animationManagerDock()},
    };
    // Menu entries may carry a mnemonic that a title bar does not have, so it is stripped before
    // the comparison.
    for (const auto& [action, dock] : pairs)
        EXPECT_EQ(withoutMnemonic(action->text()), dock->windowTitle()) << action->objectName().toStdString();
}

// Language 0 is left out because Chinese is what it should show. The name function calls every
// value but 1 "Japanese", so a third value needs its own name: googletest rejects duplicate ones.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageWindow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "English" : "Japanese");
                         });

// The application font is shared by the whole process. It is saved and restored around each test
// so that later tests are not laid out in the font chosen here.
class StartupFont : public ShellFixture
{
protected:
    QFont saved;
    void SetUp() override
    {
        ShellFixture::SetUp();
        saved = QApplication::font();
    }
    void TearDown() override
    {
        QApplication::setFont(saved);
        ShellFixture::TearDown();
    }
};

// The program's CJK font (a dependency of the package, installed by scripts/setup.sh) draws every
// character of the menus, and the Japanese catalogue's characters too.
TEST_F(StartupFont, InstalledFontCoversTheMenusAndJapanese)
{
    const QString family = applyApplicationFont(0);
    ASSERT_FALSE(family.isEmpty()) << "no installed font covers Chinese";
    EXPECT_EQ(QApplication::font().family(), family);
    EXPECT_EQ(QApplication::font().pointSize(), 10);

    MotionSimple& w = build(0);
    TextWalk walk;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu())
            walk.addMenu(QStringLiteral("menu bar"), a->menu());
    QString error;
    // The translations go into the same walk as the menu texts, so one loop checks both against
    // the font.
    for (const CatalogueEntry& e : readCatalogue(QStringLiteral(KINO_SOURCE_DIR "/translations/kinovara_ja.ts"), &error))
        walk.add(QStringLiteral("kinovara_ja.ts"), e.translation);

    const QFontMetrics metrics(QApplication::font());
    // A set, so that a character the font lacks is listed once however many texts use it.
    QSet<uint> missing;
    int checked = 0;
    for (const TextWalk::Text& t : walk.texts)
        for (uint c : t.text.toUcs4())
            if (isCjk(c) || (c >= 0x3040 && c <= 0x30FF)) {
                ++checked;
                if (!metrics.inFontUcs4(c))
                    missing.insert(c);
            }
    // With no texts gathered, the missing set would be empty too and the test would pass. This
    // count makes sure that characters were really looked up.
    EXPECT_GT(checked, 100);
    QString list;
    for (uint c : missing)
        list += QString::fromUcs4(&c, 1);
    EXPECT_TRUE(missing.isEmpty()) << family.toStdString() << " lacks: " << list.toStdString();
}

// The program's fonts are the families of the packages it depends on, whatever else is installed
// (a fallback family with wide Latin letters never becomes the window's font): the CJK family
// first in Chinese and Japanese, the UI family first in English, the others behind it.
TEST_F(StartupFont, ThePackagedFamiliesInEveryLanguage)
{
    const ProgramFonts fonts = programFonts();
    ASSERT_EQ(fonts.cjk, QStringLiteral("WenQuanYi Micro Hei")) << "fonts-wqy-microhei missing";
    EXPECT_EQ(fonts.ui, QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(fonts.symbols, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(installedCjkFamily().contains(QLatin1String("Fallback")));
    for (int language : {0, 1, 2}) {
        // The two families carry the same name in the checks above, so all three languages expect
        // the same result as long as those hold.
        EXPECT_EQ(applyApplicationFont(language), language == 1 ? fonts.ui : fonts.cjk) << language;
        EXPECT_EQ(QApplication::font().pointSize(), 10);
        EXPECT_TRUE(QApplication::font().families().contains(fonts.symbols)) << language;
        // QFontInfo tells which font the system really matched, while QFont repeats the family
        // that was asked for.
        EXPECT_FALSE(QFontInfo(QApplication::font()).family().contains(QLatin1String("Fallback"))) << language;
    }
}

// Qt's own dialogs speak the window's language: the catalogue start-up loads from Qt's folder gives
// a message box's standard buttons and details button and the file chooser's labels and buttons in
// Chinese and Japanese; English needs none. A catalogue that is missing changes nothing.
class QtCatalogue : public ::testing::TestWithParam<int>
{
protected:
    QTranslator qt;
    // For English no translator was installed, and removeTranslator() then merely returns false.
    void TearDown() override { qApp->removeTranslator(&qt); }
};

TEST_P(QtCatalogue, MessageBoxAndFileChooserSpeakTheWindowsLanguage)
{
    const int language = GetParam();
    struct Expected
    {
        const char* ok;
        const char* cancel;
        const char* details;
        const char* lookIn;
        const char* fileName;
        const char* open;
    };
    // Indexed by the language number, so the rows must stay in the order Chinese, English,
    // Japanese.
    const Expected byLanguage[] = {
        {"确定", "取消", "显示详情...", "查找范围：", "文件名称(&N)：", "打开(&O)"},
        {"OK", "Cancel", "Show Details...", "Look in:", "File &name:", "&Open"},
        {"OK", "キャンセル", "詳細を表示...", "アドレス:", "ファイル名(&N):", "開く(&O)"},
    };
    const Expected& want = byLanguage[language];
    // Comes before the box and the chooser are built, since they take their texts from the
    // installed translators. The result is true when a catalogue was installed, which is expected
    // for 0 and 2 but not for 1.
    EXPECT_EQ(installQtLanguage(*qApp, qt, language), language != 1)
        << "Qt's catalogues missing: install qttranslations5-l10n (scripts/setup.sh)";

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kinovara"), QStringLiteral("text"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // QMessageBox adds its details button when it is given a detailed text. That button is not one
    // of the standard ones, so it is looked for by its text among all the buttons.
    box.setDetailedText(QStringLiteral("details"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8(want.ok));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(want.cancel));
    QStringList buttons;
    for (QAbstractButton* b : box.buttons())
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(want.details))) << buttons.join(" | ").toStdString();

    QFileDialog chooser(nullptr, QStringLiteral("caption"), QDir::tempPath(), QStringLiteral("*.raw *.RAW"));
    // A native chooser would have no Qt labels or button box to search. The file mode matters too:
    // when choosing directories, Qt words the name label and the accept button differently.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    QStringList labels;
    for (QLabel* l : chooser.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8(want.lookIn))) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(QString::fromUtf8(want.fileName))) << labels.join(" | ").toStdString();
    auto* bar = chooser.findChild<QDialogButtonBox*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->button(QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(bar->button(QDialogButtonBox::Open)->text(), QString::fromUtf8(want.open));
}

INSTANTIATE_TEST_SUITE_P(Languages, QtCatalogue, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Chinese" : info.param == 1 ? "English" : "Japanese");
                         });

// Points the loader at an empty folder for two languages. Both calls must fail, leave the
// translator empty and share a single log line.
TEST(QtCatalogueMissing, IsLoggedOnceAndInstallsNothing)
{
    QTemporaryDir empty;
    QTranslator qt;
    // Read beforehand and compared afterwards, so the check holds whatever language Qt's texts are
    // in when the test starts.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    LogCapture log;
    EXPECT_FALSE(installQtLanguage(*qApp, qt, 0, empty.path()));
    EXPECT_FALSE(installQtLanguage(*qApp, qt, 2, empty.path()));
    EXPECT_TRUE(qt.isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    EXPECT_EQ(log.count(QStringLiteral("Qt's own catalogue")), 1) << log.lines().join("\n").toStdString();
}

}  // namespace
