// Reading and writing FBX files, and the writer registry and exporter that the export code uses.
// Files are written through a temporary file that replaces the target only when complete, so a
// failed write never damages an existing file (the exporter's through ReplacingFile, "<file>.part").
//
// A typical export with a template rig:
//   fbx::Importer in;  in.initialize(path) (false: cannot open),  in.importScene(&scene) (false: cannot parse)
//   fbx::Node* n = scene.findNode("Hips")                    breadth-first, exact name
//   fbx::AnimStack* st = scene.animStack(0);  st->setLocalTimeSpan / setReferenceTimeSpan
//   fbx::AnimLayer* l = st->layer(0);  l->setBlendModeBypass(AnimLayer::All, true) ...
//   fbx::AnimCurve* c = n->curve(l, "Lcl Rotation", "X", true);  c->keyModifyBegin()
//   int i = c->keyAdd(fbx::timeFromSeconds(t));  c->keySet(i, time, value, Interpolation::Linear)
//   c->keyValue(c->keyCount() - 1);  n->setRotationActive(false)
//   fbx::Exporter ex;  ex.initialize(file, fbx::findWriterFormat("FBX binary"), &ios) (false: errorText())
//   ex.exportScene(scene)
// Formats "FBX binary" and "FBX ascii" (7.4) and "FBX 6.0 binary" and "FBX 6.0 ascii" (files of
// version 6.1) are written; the encrypted formats are listed but initialising an exporter with
// them fails with a reason.
#pragma once

#include "platform/fbx/fbxbinary.h"
#include "platform/fbx/fbxdocument.h"
#include "platform/fbx/fbxscene.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ReplacingFile;

namespace fbx {

struct WriteOptions
{
    BinaryWriteOptions binary;
    DocumentOptions document;
    bool stampCurrentTime = true;   // overrides document.created with the current UTC time
};

bool writeBinary(const Scene& scene, const std::string& path, std::string* error,
                 const WriteOptions& options = {});
bool writeAscii(const Scene& scene, const std::string& path, std::string* error,
                const WriteOptions& options = {});

// Reads a binary or ASCII FBX 6.x or 7.x file (the kind is detected from the content).
bool read(const std::string& path, Scene* scene, std::string* error);
bool readBytes(const char* data, size_t size, Scene* scene, std::string* error);
// The document tree of a file, for inspection.
bool readDocument(const char* data, size_t size, Document* doc, std::string* error);

// ---------------------------------------------------------------- writer registry

enum class WriterKind { Binary, Ascii, Encrypted, Fbx6Binary, Fbx6Ascii, Fbx6Encrypted };

struct WriterFormat
{
    std::string description;   // "FBX binary (*.fbx)" ...
    WriterKind kind;
    bool isFbx;
    bool canWrite;             // false: initialising an exporter with it fails with a reason
};

int writerFormatCount();
const WriterFormat& writerFormat(int index);
int nativeWriterFormat();                        // "FBX binary (*.fbx)"
// The first format whose description contains text; the native format when none does.
int findWriterFormat(const std::string& text);

// Named boolean export options ("Export|AdvOptGrp|Fbx|Animation" ...). They are recorded for the
// caller; the writers always write the whole scene.
class IOSettings
{
public:
    void setBoolProp(const std::string& name, bool value) { m_bools[name] = value; }
    bool getBoolProp(const std::string& name, bool def) const;

private:
    std::map<std::string, bool> m_bools;
};

// Reads one file into a scene in two steps, so that a file that cannot be opened and one that
// cannot be understood are told apart: initialize (reads the file), importScene (parses it).
class Importer
{
public:
    bool initialize(const std::string& path);
    bool importScene(Scene* scene);
    const std::string& errorText() const { return m_error; }

private:
    std::string m_path;
    std::string m_bytes;
    bool m_ready = false;
    std::string m_error;
};

// Writes one scene to one file: initialise (opens the target), then exportScene.
class Exporter
{
public:
    Exporter();
    ~Exporter();
    bool initialize(const std::string& path, int formatIndex, const IOSettings* settings = nullptr);
    bool exportScene(const Scene& scene);
    const std::string& errorText() const { return m_error; }
    WriteOptions& options() { return m_options; }

private:
    std::unique_ptr<ReplacingFile> m_file;
    int m_format = -1;
    std::string m_path;
    std::string m_error;
    WriteOptions m_options;
};

} // namespace fbx
