/*
 * Creates each adapter's writer and holds the FBX adapter's order of calls: open prepares a rig,
 * from the options or from the template, and close exports the scene built on it and then releases
 * it.
 */
#include "export/ExportAdapters.h"

#include "core/tables/ResourcePaths.h"

exportFileToBVH::exportFileToBVH(QObject* parent)
    : exportFileToBVH(std::make_unique<BVHFileWrite>(), parent)
{
}

exportFileToBVH::exportFileToBVH(std::unique_ptr<BVHFileWrite> writer, QObject* parent)
    : QObject(parent), m_writer(std::move(writer))
{
}

exportFileToBipedBVH::exportFileToBipedBVH(QObject* parent)
    : exportFileToBVH(std::make_unique<BipedBVHFileWrite>(), parent)
{
}

exportFileToFbx::exportFileToFbx(QObject* parent)
    : QObject(parent), m_writer(std::make_unique<fbxWriter>())
{
}

std::string exportFileToFbx::templatePath()
{
    return resourcePath8(FbxTemplatePath);
}

bool exportFileToFbx::open(const JointPositionTable& restJoints)
{
    // Chosen by the writer's options, which therefore have to be set before open.
    if (!m_writer->options().isDefault()) {
        m_writer->buildRig(restJoints);
        return true;
    }
    if (!m_writer->importTemplate(templatePath()))
        return false;
    m_writer->fitRestSkeleton(restJoints);
    return true;
}

bool exportFileToFbx::close(const std::string& fileName)
{
    // Key changes are ended before the export, and cleanup also runs when exportScene fails.
    m_writer->endModify();
    const bool ok = m_writer->exportScene(fileName);
    m_writer->cleanup();
    return ok;
}
