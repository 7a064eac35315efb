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
    return QStringLiteral("standard");
}

std::optional<DetectorChoice> detectorChoiceFromRaw(const QString& raw)
{
    for (DetectorChoice choice : kAllDetectorChoices)
        if (rawValue(choice) == raw) return choice;
    return std::nullopt;
}

} // namespace hushmark
