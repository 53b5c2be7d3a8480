#pragma once
// The pictures compiled into the program (":/images/..."): action pictures of the icon theme and our
// own device and pose pictures. Forms that name them call this before building themselves; repeated
// calls do nothing. GUI thread.
void loadImageResources();
