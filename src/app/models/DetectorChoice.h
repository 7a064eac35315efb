// The detector the protector uses, as the application sees it: the catalog's choices
// (inference/ModelCatalog.h) with Qt forms of their texts for the windows and the user
// defaults.
#pragma once

#include "inference/ModelCatalog.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace hushmark {

QString rawValue(DetectorChoice choice);
// The catalog's display title, e.g. "Standard · Built-in Name Tagger".
QString title(DetectorChoice choice);
std::optional<DetectorChoice> detectorChoiceFromRaw(const QString& raw);
// The catalog's display title, e.g. "Standard · Built-in Name Tagger".
QString title(DetectorChoice choice);
QString detectorTitle(DetectorChoice choice);
QString detectorLabel(DetectorChoice choice);
QString detectorSummary(DetectorChoice choice);

} // namespace hushmark

Q_DECLARE_METATYPE(hushmark::DetectorChoice)
