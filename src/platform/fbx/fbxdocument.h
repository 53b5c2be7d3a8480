// Turning a scene into the document tree of an FBX 7.4 file and back: header extension, global
// settings, documents, references, definitions (object counts and property templates), objects,
// connections and takes.
#pragma once

#include "platform/fbx/fbxelement.h"
#include "platform/fbx/fbxscene.h"

#include <string>
#include <vector>

namespace fbx {

enum class Flavour { Binary, Ascii };

struct DateTime
{
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct DocumentOptions
{
    std::string creator = "Kinovara FBX writer";
    DateTime created;            // the creation time stamp written in the header extension
};

// Object names are "Name\x00\x01Class" in binary files and "Class::Name" in ASCII files.
std::string objectName(const std::string& name, const std::string& cls, Flavour flavour);
std::string plainObjectName(const std::string& stored);

Document sceneToDocument(const Scene& scene, Flavour flavour, const DocumentOptions& options = {});

// Fills an empty scene from a document of version 6000 or later (6.x documents through
// document6ToScene). Malformed objects or connections give false with a reason; the scene is then
// left partly filled and is discarded by the caller.
bool documentToScene(const Document& doc, Scene* scene, std::string* error);

// FBX 6.1 (version 6100): models with their properties ("Properties60") and skeleton type flags,
// parent connections by name, global settings with the time mode and frame rate, and one take
// per animation stack holding the curves of its first layer as key lists. Objects the scene
// keeps as document elements (meshes ...) are not written; 6.1 has no animation layers. The key
// lists are generated values (Element::generated) read from the scene's curves while the document
// is written, so the scene must outlive the document.
Document sceneToDocument6(const Scene& scene, Flavour flavour, const DocumentOptions& options = {});
bool document6ToScene(const Document& doc, Scene* scene, std::string* error);

// Property values as read (ASCII files give every integer as a 64-bit number) turned into the
// types the property type implies.
void normalisePropertyValues(const std::string& type, std::vector<Value>& values);

} // namespace fbx
