/*
 * Turns the catalog's texts for a detector choice into Qt strings, and finds a choice again by
 * comparing raw values.
 */
#include "app/models/DetectorChoice.h"

namespace hushmark {

QString rawValue(DetectorChoice choice) { return QString::fromLatin1(detector::raw(choice)); }

QString title(DetectorChoice choice) { return detectorTitle(choice); }

std::optional<DetectorChoice> detectorChoiceFromRaw(const QString& raw)
{
    for (DetectorChoice choice : kAllDetectorChoices)
        if (rawValue(choice) == raw) return choice;
    // Text that matches no choice gives none, so the caller decides what stands in for it.
    return std::nullopt;
}

QString detectorTitle(DetectorChoice choice) { return QString::fromUtf8(detector::title(choice)); }

QString detectorLabel(DetectorChoice choice) { return QString::fromStdString(detector::label(choice)); }

QString detectorSummary(DetectorChoice choice) { return QString::fromUtf8(detector::summary(choice)); }

} // namespace hushmark
