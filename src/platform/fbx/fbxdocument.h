// Turning a scene into the document tree of an FBX 7.4 file and back: header extension, global
// settings, documents, references, definitions (object counts and property templates), objects,
// connections and takes.
#pragma once

#include "platform/fbx/fbxelement.h"
#include "platform/fbx/fbxscene.h"

#include <string>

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

// Fills an empty scene from a document of version 7000 or later. Malformed objects or
// connections give false with a reason; the scene is then left partly filled and is discarded by
// the caller.
bool documentToScene(const Document& doc, Scene* scene, std::string* error);

} // namespace fbx
