#pragma once
// The model of the corner axes: three arrows of unit length from the origin along x (red), y (green)
// and z (blue), unlit, so each shows its pure colour. Resources/Models/axes.osgt holds it in the
// scene library's native text format; the make_axes_model tool writes that file from this builder.

#include <osg/Node>
#include <osg/ref_ptr>

/// File name of the model; the viewer reads it through the data path, which holds Resources/Models.
extern const char* const AxesModelFileName;  // "axes.osgt"
/// The folder of the program's models, relative to the current directory.
extern const char* const ModelsFolder;        // "./Resources/Models"

/// A new axes model: a Geode named "Axes" with the geometries "XAxis", "YAxis" and "ZAxis".
osg::ref_ptr<osg::Node> buildAxesModel();
