#pragma once
// A settings dialog over a private config.ini, with a menu bar standing in for the main window's,
// messages caught instead of shown and no Steam installation.

#include "core/ConfigReadWrite.h"
#include "core/tables/ResourcePaths.h"
#include "settings/ConfigureDialog.h"
#include "ui_ConfigureDialog.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

// Five menus as the main window numbers them: separators, submenus and hidden actions are skipped;
// a sixth menu has no group in the key map.
inline std::unique_ptr<QMenuBar> makeMenuBar()
{
    auto bar = std::make_unique<QMenuBar>();
    const QList<QStringList> menus = {{"打开(&O)", "导出(&E)", "-", "导出区间", "退出(&X)"},
                                      {"开始(&S)", "hidden", "校准一", "校准二", ">sub", "校准三"},
                                      {"网卡(&N)", "选项(&O)"},
                                      {"日志(&D)", "视图"},
                                      {"帮助(&G)", "更新(&U)", "关于(&A)"},
                                      {"调试"}};
    for (const QStringList& texts : menus) {
        QMenu* menu = bar->addMenu(QStringLiteral("m"));
        for (const QString& text : texts) {
            if (text == QLatin1String("-"))
                menu->addSeparator();
            else if (text.startsWith(QLatin1Char('>')))
                menu->addMenu(text.mid(1))->addAction(QStringLiteral("inner"));
            else {
                QAction* action = menu->addAction(text);
                action->setVisible(text != QLatin1String("hidden"));
                action->setObjectName(QStringLiteral("action_") + text);  // keys are stored by it
            }
        }
    }
    return bar;
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString iniPath;
    QString oldTakeFolder;
    QStringList messages;
    std::unique_ptr<QMenuBar> bar = makeMenuBar();
    QList<QPointer<ConfigureDialog>> dialogs;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        iniPath = dir.filePath("config.ini");
        ConfigReadWrite::setSettingsFilePath(iniPath);
        oldTakeFolder = TakeFolder();
        setTakeFolder(dir.filePath("takes"));
        ConfigureDialog::setMessageHook([this](QWidget*, const QString& text) { messages << text; });
        ConfigureDialog::setSteamProbe([] { return SteamInstallState{}; });
    }
    void TearDown() override
    {
        for (const auto& d : dialogs)
            delete d.data();
        ConfigureDialog::setMessageHook({});
        ConfigureDialog::setSteamProbe({});
        ConfigureDialog::setFolderChooser({});
        ConfigReadWrite::setSettingsFilePath(QString());
        setTakeFolder(oldTakeFolder);
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray readIni() const
    {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A stored value as text (lists joined by ","), null when absent.
    QString stored(const QString& key) const
    {
        QSettings s(iniPath, QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        if (!s.contains(key))
            return QString();
        return ConfigReadWrite::valueText(s, key, QString());
    }

    // A loopback port nothing holds at this moment, chosen by the system: tests running beside
    // this one may hold the usual ones, and the dialog refuses port 0.
    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        return probe.localPort();
    }

    SettingsTargets baseTargets() const
    {
        SettingsTargets t;
        t.menuBar = bar.get();
        return t;
    }
    ConfigureDialog* open(SettingsTargets targets)
    {
        auto* d = new ConfigureDialog(nullptr, std::move(targets));
        dialogs << d;
        return d;
    }
    ConfigureDialog* open() { return open(baseTargets()); }
};
