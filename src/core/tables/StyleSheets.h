#pragma once
// Button style sheets of the common blue scheme and the Chinese actor colour names.
// Built before main() runs, read-only afterwards; applied by widget constructors on the GUI thread.

#include <array>
#include <string>

#include <QString>

#include "core/tables/ActorColors.h"

extern const QString PushButtonStyleRadius5;
extern const QString PushButtonStyleRadius2;
extern const QString PushButtonStyleRadius1;
extern const QString ToolButtonStyleRadius5;
extern const QString ToolButtonStyleRadius1;

/// Chinese names of the 23 actor colours (UTF-8), by actor colour index.
extern const std::array<std::string, ActorColorCount> ColorNamesZh23;
