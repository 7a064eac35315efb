// How the 13 categories are shown to the user: the plural title of the match
// inspector's tag menu and the Detection settings, and the symbol beside each.
#pragma once

#include "core/engine/Category.h"

#include <QString>

namespace hushmark::CategoryDisplay {

QString settingsTitle(Category category);
// A symbol name of the bundled icon set (see Icons.h).
QString symbol(Category category);

} // namespace hushmark::CategoryDisplay
