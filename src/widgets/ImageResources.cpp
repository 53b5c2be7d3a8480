#include "widgets/ImageResources.h"

// Q_INIT_RESOURCE cannot stand inside a namespace.
static void initKinoImages() { Q_INIT_RESOURCE(kino_images); }

void loadImageResources()
{
    static const bool loaded = (initKinoImages(), true);
    (void)loaded;
}
