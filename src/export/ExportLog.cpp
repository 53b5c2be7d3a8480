/*
 * Creates the writers' category, with warnings and above shown by default.
 */
#include "export/ExportLog.h"

Q_LOGGING_CATEGORY(lcExport, "kino.export", QtWarningMsg)
