/*
 * Maps each detector choice to a stored string and a display title, and maps stored strings back.
 * The reverse lookup goes through rawValue, so both directions share one set of strings.
 */
#include "app/DetectorChoice.h"

namespace hushmark {

QString rawValue(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::standard: return QStringLiteral("standard");
    case DetectorChoice::windrose: return QStringLiteral("windrose");
    case DetectorChoice::gliner: return QStringLiteral("gliner");
    case DetectorChoice::privacy: return QStringLiteral("privacy");
    }
    // Reached only by a value outside the enumerators, which is then stored as the standard
    // choice.
    return QStringLiteral("standard");
}

QString title(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::standard: return QStringLiteral("Standard · Built-in Name Tagger");
    case DetectorChoice::windrose: return QStringLiteral("Enhanced · Windrose");
    case DetectorChoice::gliner: return QStringLiteral("Maximum · GLiNER Multi PII");
    case DetectorChoice::privacy: return QStringLiteral("Alternative · OpenAI Privacy Filter");
    }
    return {};
}

std::optional<DetectorChoice> detectorChoiceFromRaw(const QString& raw)
{
    // The match is exact and case-sensitive; an unknown or empty string gives no choice, leaving
    // the fallback to the caller.
    for (DetectorChoice choice : kAllDetectorChoices)
        if (rawValue(choice) == raw) return choice;
    return std::nullopt;
}

} // namespace hushmark
