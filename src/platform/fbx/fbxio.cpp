/*
 * Moves scenes between memory and FBX files. Reading turns bytes into a Document, by the binary or
 * the ASCII decoder, and then into a Scene; writing runs the other way, from Scene to Document to
 * encoder. Both writing routes encode into a file that takes the target's place on commit: a
 * QSaveFile for the free functions, a ReplacingFile for the exporter. Importer and Exporter split
 * the work into two calls, and initialize must succeed before the second call can do anything. The
 * format table connects the index given to the exporter with the kind of file it writes.
 */
#include "platform/fbx/fbxio.h"

#include "platform/fbx/fbxascii.h"
#include "platform/ReplacingFile.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace fbx {

namespace {

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Works on a copy, so the caller's options keep their own creation time and each write with
// stamping on gets a fresh one.
DocumentOptions stamped(const WriteOptions& options)
{
    DocumentOptions d = options.document;
    if (options.stampCurrentTime) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        d.created = {now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                     now.time().minute(), now.time().second(), now.time().msec()};
    }
    return d;
}

// Two independent choices: version6 selects how the document tree is built, flavour selects the
// encoder. The flavour also goes to the builder, so the tree and the encoder must be given the
// same one.
bool encode(const Scene& scene, Flavour flavour, QIODevice& out, const WriteOptions& options, std::string* error,
            bool version6 = false)
{
    const Document doc = version6 ? sceneToDocument6(scene, flavour, stamped(options))
                                  : sceneToDocument(scene, flavour, stamped(options));
    return flavour == Flavour::Binary ? encodeBinary(doc, out, options.binary, error)
                                      : encodeAscii(doc, out, error);
}

bool writeFile(const Scene& scene, Flavour flavour, const std::string& path, std::string* error,
               const WriteOptions& options)
{
    // QSaveFile collects the output in a temporary file and renames it over the target in
    // commit(), so each early return below leaves an existing target as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, "cannot open " + path + " for writing: " + file.errorString().toStdString());
        return false;
    }
    if (!encode(scene, flavour, file, options, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, "cannot write " + path + ": " + file.errorString().toStdString());
        return false;
    }
    return true;
}

const std::vector<WriterFormat>& formats()
{
    // A position in this list is the public format index. Binary must stay first because
    // nativeWriterFormat() returns 0, and the order also settles ambiguous searches: "binary"
    // finds entry 0, while "6.0 ascii" finds entry 4.
    static const std::vector<WriterFormat> list{
        {"FBX binary (*.fbx)", WriterKind::Binary, true, true},
        {"FBX ascii (*.fbx)", WriterKind::Ascii, true, true},
        {"FBX encrypted (*.fbx)", WriterKind::Encrypted, true, false},
        {"FBX 6.0 binary (*.fbx)", WriterKind::Fbx6Binary, true, true},
        {"FBX 6.0 ascii (*.fbx)", WriterKind::Fbx6Ascii, true, true},
        {"FBX 6.0 encrypted (*.fbx)", WriterKind::Fbx6Encrypted, true, false},
    };
    return list;
}

} // namespace

bool writeBinary(const Scene& scene, const std::string& path, std::string* error, const WriteOptions& options)
{
    return writeFile(scene, Flavour::Binary, path, error, options);
}

bool writeAscii(const Scene& scene, const std::string& path, std::string* error, const WriteOptions& options)
{
    return writeFile(scene, Flavour::Ascii, path, error, options);
}

bool readDocument(const char* data, size_t size, Document* doc, std::string* error)
{
    if (isBinaryFbx(data, size))
        return decodeBinary(data, size, doc, error);
    // Anything else is taken for ASCII; a file of another kind fails to parse.
    for (size_t i = 0; i < size && i < 4096; ++i) {
        // A zero byte within the first 4096 bytes means the data is not text, so it is refused
        // here with a clear message instead of a parse error from the ASCII decoder.
        if (data[i] == '\0') {
            setError(error, "not an FBX file");
            return false;
        }
    }
    return decodeAscii(data, size, doc, error);
}

bool readBytes(const char* data, size_t size, Scene* scene, std::string* error)
{
    Document doc;
    if (!readDocument(data, size, &doc, error))
        return false;
    // One of the two sections is enough. Without this check, input that happens to parse but has
    // neither would go on to the scene conversion.
    if (!doc.find("Objects") && !doc.find("FBXHeaderExtension")) {
        setError(error, "not an FBX file: no header extension and no objects");
        return false;
    }
    return documentToScene(doc, scene, error);
}

bool read(const std::string& path, Scene* scene, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, "cannot open " + path + ": " + file.errorString().toStdString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own and may return a partial array, so the error
    // state has to be checked before the bytes are used.
    if (file.error() != QFileDevice::NoError) {
        setError(error, "cannot read " + path + ": " + file.errorString().toStdString());
        return false;
    }
    // Collected locally so that the path can be put in front of the reason, and so that it works
    // when the caller passed no error string.
    std::string why;
    if (!readBytes(bytes.constData(), static_cast<size_t>(bytes.size()), scene, &why)) {
        setError(error, path + ": " + why);
        return false;
    }
    return true;
}

bool Importer::initialize(const std::string& path)
{
    // Everything from an earlier file is dropped first; after a failed call importScene()
    // therefore refuses to run instead of parsing the previous bytes.
    m_ready = false;
    m_bytes.clear();
    m_error.clear();
    m_path = path;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = "cannot open " + path + ": " + file.errorString().toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = "cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    m_bytes.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    m_ready = true;
    return true;
}

bool Importer::importScene(Scene* scene)
{
    if (!m_ready) {
        // A reason left by a failed initialize() is more useful than the general message, so it is
        // kept.
        if (m_error.empty())
            m_error = "the importer was not initialised";
        return false;
    }
    std::string why;
    if (!readBytes(m_bytes.data(), m_bytes.size(), scene, &why)) {
        m_error = m_path + ": " + why;
        return false;
    }
    return true;
}

int writerFormatCount()
{
    return static_cast<int>(formats().size());
}

const WriterFormat& writerFormat(int index)
{
    // An index out of range falls back to the native format here, whereas Exporter::initialize()
    // rejects it.
    if (index < 0 || index >= writerFormatCount())
        index = nativeWriterFormat();
    return formats()[static_cast<size_t>(index)];
}

int nativeWriterFormat()
{
    return 0;
}

int findWriterFormat(const std::string& text)
{
    for (int i = 0; i < writerFormatCount(); ++i)
        if (formats()[static_cast<size_t>(i)].description.find(text) != std::string::npos)
            return i;
    return nativeWriterFormat();
}

bool IOSettings::getBoolProp(const std::string& name, bool def) const
{
    const auto it = m_bools.find(name);
    return it == m_bools.end() ? def : it->second;
}

// Defined here and not in the header, where ReplacingFile is only declared: unique_ptr needs the
// complete type to destroy it.
Exporter::Exporter() = default;
Exporter::~Exporter() = default;   // an unexported target is discarded by ReplacingFile

bool Exporter::initialize(const std::string& path, int formatIndex, const IOSettings* settings)
{
    (void)settings;
    // Lets go of a target that was opened earlier but not exported. The format checks come before
    // the new file is created, so a refused format leaves the disk alone.
    m_file.reset();
    m_error.clear();
    if (formatIndex < 0 || formatIndex >= writerFormatCount()) {
        m_error = "unknown writer format " + std::to_string(formatIndex);
        return false;
    }
    const WriterFormat& f = formats()[static_cast<size_t>(formatIndex)];
    if (f.kind == WriterKind::Encrypted || f.kind == WriterKind::Fbx6Encrypted) {
        m_error = "\"" + f.description + "\" cannot be written: encrypted FBX is not supported; "
                  "use \"FBX binary\" or \"FBX ascii\"";
        return false;
    }
    if (!f.canWrite) {
        m_error = "\"" + f.description + "\" cannot be written; use \"FBX binary\" or \"FBX ascii\"";
        return false;
    }
    auto file = std::make_unique<ReplacingFile>();
    if (!file->create(path)) {
        m_error = file->errorText();
        return false;
    }
    // Stored only after create() succeeded, which makes a non-null m_file the sign that
    // exportScene() may run and that m_format is a checked index.
    m_file = std::move(file);
    m_format = formatIndex;
    m_path = path;
    return true;
}

bool Exporter::exportScene(const Scene& scene)
{
    if (!m_file) {
        if (m_error.empty())
            m_error = "the exporter was not initialised";
        return false;
    }
    const WriterKind kind = formats()[static_cast<size_t>(m_format)].kind;
    const Flavour flavour = kind == WriterKind::Ascii || kind == WriterKind::Fbx6Ascii ? Flavour::Ascii : Flavour::Binary;
    const bool version6 = kind == WriterKind::Fbx6Binary || kind == WriterKind::Fbx6Ascii;
    std::string why;
    QFile out;
    // The descriptor belongs to the ReplacingFile, so closing this QFile must not close it.
    // Unbuffered mode leaves no data waiting in the QFile when the file is committed.
    bool ok = out.open(m_file->descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
              encode(scene, flavour, out, m_options, &why, version6);
    out.close();
    if (!ok) {
        m_file->discard();
        m_error = why.empty() ? "cannot write " + m_path + ": " + out.errorString().toStdString() : why;
    } else if (!m_file->commit()) {
        ok = false;
        m_error = m_file->errorText();
    }
    // One initialize() serves one export, whether it worked or not; another needs a new
    // initialize().
    m_file.reset();
    return ok;
}

} // namespace fbx
