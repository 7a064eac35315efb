// The detector the protector uses: the built-in rules alone, or one of three local
// models on top of them. The raw value is what the user defaults store.
#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace hushmark {

enum class DetectorChoice { standard, windrose, gliner, privacy };

inline constexpr std::array<DetectorChoice, 4> kAllDetectorChoices = {
    DetectorChoice::standard, DetectorChoice::windrose, DetectorChoice::gliner, DetectorChoice::privacy};

QString rawValue(DetectorChoice choice);
// The catalog's display title, e.g. "Standard · Built-in Name Tagger".
QString title(DetectorChoice choice);
std::optional<DetectorChoice> detectorChoiceFromRaw(const QString& raw);

} // namespace hushmark

Q_DECLARE_METATYPE(hushmark::DetectorChoice)
