// Writes the corner-axes model in the scene library's native text format:
//   make_axes_model <output path>   (normally Resources/Models/axes.osgt)
#include "scene/AxesModel.h"

#include <osgDB/WriteFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_axes_model <output path>\n");
        return 2;
    }
    osg::ref_ptr<osg::Node> model = buildAxesModel();
    if (!osgDB::writeNodeFile(*model, argv[1])) {
        std::fprintf(stderr, "make_axes_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
