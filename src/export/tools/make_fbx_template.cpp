// Writes the FBX template rig of the export from the default rest skeleton:
//   make_fbx_template <output.fbx>
#include "export/FbxTemplateRig.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.fbx>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!writeDefaultFbxTemplate(argv[1], &error)) {
        std::fprintf(stderr, "make_fbx_template: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
