/*
 * Maps each listed category to two fixed strings, a title and a symbol name, through two
 * independent switches that keep no state. A new category needs a case in both, or it gets an
 * empty string from the one that lacks it.
 */
#include "app/window/CategoryDisplay.h"

namespace hushmark::CategoryDisplay {

QString settingsTitle(Category category)
{
    // There is no default case, which lets a compiler with switch warnings on point out an
    // enumerator that was left out.
    switch (category) {
    // The apostrophe is the typographic one, so a comparison or search with a straight one does
    // not match.
    case Category::person: return QStringLiteral("People’s Names");
    case Category::email: return QStringLiteral("Email Addresses");
    case Category::phone: return QStringLiteral("Phone Numbers");
    case Category::address: return QStringLiteral("Mailing Addresses");
    case Category::iban: return QStringLiteral("IBANs");
    case Category::card: return QStringLiteral("Payment Card Numbers");
    case Category::identifier: return QStringLiteral("Identification Numbers");
    case Category::date: return QStringLiteral("Dates");
    case Category::url: return QStringLiteral("Web Links");
    case Category::organization: return QStringLiteral("Organizations");
    case Category::secret: return QStringLiteral("Technical Secrets");
    case Category::ip: return QStringLiteral("IP Addresses");
    case Category::amount: return QStringLiteral("Monetary Amounts");
    }
    // Reached only by a value that none of the cases names; the caller then gets a null QString.
    return {};
}

// Follows the same order of cases as settingsTitle(), which makes a missing entry easy to spot
// when the two are compared.
QString symbol(Category category)
{
    switch (category) {
    case Category::person: return QStringLiteral("person");
    case Category::email: return QStringLiteral("envelope");
    case Category::phone: return QStringLiteral("phone");
    case Category::address: return QStringLiteral("mappin");
    case Category::iban: return QStringLiteral("building.columns");
    case Category::card: return QStringLiteral("creditcard");
    case Category::identifier: return QStringLiteral("number");
    case Category::date: return QStringLiteral("calendar");
    case Category::url: return QStringLiteral("link");
    case Category::organization: return QStringLiteral("building.2");
    case Category::secret: return QStringLiteral("key");
    case Category::ip: return QStringLiteral("network");
    case Category::amount: return QStringLiteral("eurosign.circle");
    }
    return {};
}

} // namespace hushmark::CategoryDisplay
