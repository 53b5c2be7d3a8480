#pragma once
// The export writers' log category, "kino.export": their working notes (nodes found in the rig,
// files written) are debug messages, shown only when the category is enabled
// (QT_LOGGING_RULES="kino.export.debug=true"); nothing of the writers goes to the standard output.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcExport)
