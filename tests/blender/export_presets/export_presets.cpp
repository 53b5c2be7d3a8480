// Writes the exports that the Blender test of the naming presets imports, from the synthetic take
// through the export driver as the program runs it:
//   blender_export_presets <folder>
// <folder>/default.bvh and unity.bvh (every naming's BVH as <key>.bvh), the FBX files
// default.fbx (ours, centimetres, Y up), <key>.fbx for every other naming, unity_m_z.fbx (Unity
// names, metres, Z up), and names.json: per naming key the 53 bone names, and "ownFbx", the
// default FBX's node of each bone. Exit status 0 only when every file was written.
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/SyntheticExportSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

bool exportOne(exportData& driver, int type, const QString& file, const ExportOptions& options)
{
    driver.setExportOptions(options);
    driver.setExportTarget(type, file.toStdString());
    bool ok = false;
    QString message;
    QEventLoop loop;
    QObject::connect(&driver, &exportData::sigExportFinished, &loop, [&](bool done, const QString& text) {
        ok = done;
        message = text;
        loop.quit();
    });
    if (!driver.startExport(0.5, 2.0, 30.0, &message)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(message));
        return false;
    }
    loop.exec();
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(message));
    return ok;
}

QJsonArray names(SkeletonNaming naming)
{
    QJsonArray list;
    for (int bone = 0; bone < SkeletonBoneCount; ++bone)
        list.append(QString::fromStdString(skeletonBoneName(naming, bone)));
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: blender_export_presets <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    JointPositionTable rest;
    initDefaultJointPositions(rest);
    SyntheticExportSource source(rest);
    exportData driver;
    driver.setExportSource(&source);

    bool ok = exportOne(driver, 0, folder + "default.bvh", ExportOptions());
    QJsonObject json;
    for (int i = 0; i < SkeletonNamingCount; ++i) {
        ExportOptions options;
        options.naming = static_cast<SkeletonNaming>(i);
        const QString key = QString::fromLatin1(skeletonNamingKey(options.naming));
        json.insert(key, names(options.naming));
        if (options.naming == SkeletonNaming::Own)
            continue;
        ok = exportOne(driver, 0, folder + key + ".bvh", options) && ok;
        ok = exportOne(driver, 2, folder + key + ".fbx", options) && ok;
    }
    // The default FBX reads the template from ./Resources/Models: run from the source folder.
    ok = exportOne(driver, 2, folder + "default.fbx", ExportOptions()) && ok;
    ExportOptions metresZUp;
    metresZUp.naming = SkeletonNaming::Unity;
    metresZUp.centimetres = false;
    metresZUp.yUp = false;
    ok = exportOne(driver, 2, folder + "unity_m_z.fbx", metresZUp) && ok;
    QJsonArray ownFbx;
    for (size_t i = 1; i < exportJointOrder().size(); ++i)
        ownFbx.append(QString::fromStdString(exportJointOrder()[i]));
    json.insert("ownFbx", ownFbx);
    QFile out(folder + "names.json");
    ok = out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(json).toJson()) > 0 && ok;
    return ok ? 0 : 1;
}
