// Writes the skeleton namings as JSON, the data file the Blender add-on binds its presets with
// (tools/blender/kinovara_live/presets/namings.json):
//   kinovara-namings <output path>     writes the file
//   kinovara-namings --check <path>    exit code 1 (and what differs) when the file is not what
//                                      this build would write
// The file holds the 53 bones' own names in stream order, every naming's names of them, and the
// humanoid bones with the first and last of our bones each one composes.

#include "core/tables/SegmentTables.h"
#include "core/tables/SkeletonNamings.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// One JSON array of strings, one per line, indented.
template <typename NameOf>
std::string stringList(NameOf nameOf, const char* indent)
{
    std::string out = "[\n";
    for (int i = 0; i < SkeletonBoneCount; ++i)
        out += std::string(indent) + "  " + quoted(nameOf(i)) + (i + 1 < SkeletonBoneCount ? ",\n" : "\n");
    return out + indent + "]";
}

std::string namingsJson()
{
    std::string out = "{\n  \"bones\": ";
    out += stringList([](int i) { return SkeletonBoneNames53[static_cast<size_t>(i)]; }, "  ");
    out += ",\n  \"namings\": {\n";
    for (int n = 0; n < SkeletonNamingCount; ++n) {
        const auto naming = static_cast<SkeletonNaming>(n);
        out += std::string("    ") + quoted(skeletonNamingKey(naming)) + ": ";
        out += stringList([naming](int i) { return skeletonBoneName(naming, i); }, "    ");
        out += n + 1 < SkeletonNamingCount ? ",\n" : "\n";
    }
    out += "  },\n  \"humanoid\": [\n";
    for (int h = 0; h < HumanoidBoneCount; ++h) {
        const HumanoidBone& bone = HumanoidBones[static_cast<size_t>(h)];
        out += "    {\"name\": " + quoted(bone.name) + ", \"first\": " + std::to_string(bone.firstBone) +
               ", \"last\": " + std::to_string(bone.lastBone) + ", \"parent\": " + std::to_string(bone.parent) +
               (h + 1 < HumanoidBoneCount ? "},\n" : "}\n");
    }
    return out + "  ]\n}\n";
}

int check(const char* path, const std::string& want)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const std::string have((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (have == want)
        return 0;
    std::istringstream a(have), b(want);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            break;
        if (lineA != lineB || moreA != moreB) {
            std::fprintf(stderr, "%s:%d is \"%s\", the naming table gives \"%s\"\n", path, line,
                         moreA ? lineA.c_str() : "(end of file)", moreB ? lineB.c_str() : "(end of file)");
            break;
        }
    }
    std::fprintf(stderr, "%s is out of date: write it again with kinovara-namings <path>\n", path);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string json = namingsJson();
    if (argc == 3 && std::string(argv[1]) == "--check")
        return check(argv[2], json);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output path> | --check <path>\n", argv[0]);
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << json;
    file.flush();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
