// The settings file Resources/config.ini as a hand edit may leave it: every typed reader, the
// start-up reads, the maker addresses, the shortcut map, the streaming rule keys, and one change
// written through the writer (which keeps a copy of a file it cannot rewrite whole).

#include "FuzzEntry.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/MakerAddresses.h"
#include "core/ShortCutKeyMap.h"
#include "core/StartupSettings.h"
#include "streaming/udptxrule.h"

#include <QFile>
#include <QSettings>

// Runs in three steps on one file: read through the settings classes, examine the raw text, then
// commit a change. The write comes last so that the readers see the input as it was given.
KINO_FUZZ_ENTRY(config_ini)(const std::uint8_t* data, std::size_t size)
{
    kinofuzz::ensureApplication();
    // The raw-text checks below work on these bytes, the same ones that go into the scratch file.
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    const QString path = kinofuzz::writeScratchFile(data, size, QStringLiteral("ini"));
    // Must come before the config object and the free readers below, which take no path and depend
    // on this shared setting.
    ConfigReadWrite::setSettingsFilePath(path);
    {
        // The block ends the config object, and with it the use of its settings reference, before
        // the write session opens the same file.
        ConfigReadWrite config;
        (void)config.getUe4SkeletonTemplateAposeArmAngle();
        (void)config.getUe4SkeletonTemplate();
        (void)config.getUnity3DSkeletonTemplateAposeArmAngle();
        (void)config.getUnity3DSkeletonTemplate();
        (void)config.getSteamVRAutoBootCmd();
        (void)config.getSteamVRAutoBoot();
        (void)config.getLiveSuitNameRule();
        (void)config.getViewMultiSamples();
        ExportRawBasicConfig basic;
        config.getExportRawBasic(basic);
        const QSettings& settings = *config.settings();
        ShortCutKeyMap keys;
        // Asks for actions 0 to 3 of each menu, whether or not the file has a key for them.
        for (int menu = 0; menu < ShortCutKeyMap::kMenuCount; ++menu)
            for (int action = 0; action < 4; ++action) {
                (void)keys.getKey(settings, menu, action);
                (void)keys.getDefaultKey(settings, menu, action);
            }
        (void)readUserRuleKeys(settings, UdpTxRule());
        (void)ConfigReadWrite::wholeValueText(settings, QStringLiteral("ExportPath/Animation"), QString());
    }
    (void)readTakeFolderSetting();
    (void)readLanguageSetting();
    (void)MakerAddresses::downloadPage();
    (void)MakerAddresses::installerHost();
    (void)MakerAddresses::installerUrl(QStringLiteral("1.2.3"));
    (void)MakerAddresses::webSite();
    (void)MakerAddresses::onlineHelp();
    (void)MakerAddresses::firmwareVersionTextUrl();
    (void)ConfigWriteSession::iniTextLosesOnRewrite(text);
    (void)ConfigWriteSession::rawIniValue(text, QStringLiteral("ExportPath/Animation"));
    (void)ConfigWriteSession::rawIniValue(text, QStringLiteral("General"));
    {
        // The session gets the path directly. The commit may fail on odd input, which is an
        // accepted outcome here, so its result is dropped.
        ConfigWriteSession session(path);
        session.setValue(QStringLiteral("PackageZIP/LastPath"), QStringLiteral("/tmp/takes"));
        QString error;
        (void)session.commit(&error);
        // Removes the copy the session may have kept, so that copies do not pile up over many
        // inputs.
        if (!session.backupPath().isEmpty())
            QFile::remove(session.backupPath());
    }
    // Resets the shared path for the next input in this process.
    ConfigReadWrite::setSettingsFilePath(QString());
    return 0;
}
