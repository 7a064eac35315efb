/*
 * Stores three values in one INI file through a single QSettings object, under the keys named
 * below. The getters read that object on each call instead of a cached member, and the two layout
 * setters compare against it so that their signals announce real changes only.
 */
#include "app/session/UserDefaults.h"

#include <QStandardPaths>

namespace hushmark {
namespace {

const QString kDetectorChoice = QStringLiteral("detectorChoice");
const QString kStacked = QStringLiteral("stacked");
const QString kLargeText = QStringLiteral("largeText");

} // namespace

UserDefaults::UserDefaults(QObject* parent) : UserDefaults(defaultFile(), parent) {}

QString UserDefaults::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Hushmark/Hushmark.conf");
}

UserDefaults::UserDefaults(const QString& iniFile, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

QString UserDefaults::detectorChoice() const
{
    return settings_->value(kDetectorChoice).toString();
}

void UserDefaults::setDetectorChoice(const QString& raw)
{
    settings_->setValue(kDetectorChoice, raw);
    // Writes the choice to the file at once; the layout setters leave that to QSettings, which
    // syncs on its own later.
    settings_->sync();
}

bool UserDefaults::stacked() const
{
    return settings_->value(kStacked, false).toBool();
}

void UserDefaults::setStacked(bool stacked)
{
    // Stops a loop between windows that follow the signal and set the value back. An unset key
    // reads as false, so setting false first stores nothing.
    if (stacked == this->stacked()) return;
    settings_->setValue(kStacked, stacked);
    emit stackedChanged();
}

bool UserDefaults::largeText() const
{
    return settings_->value(kLargeText, false).toBool();
}

void UserDefaults::setLargeText(bool largeText)
{
    if (largeText == this->largeText()) return;
    settings_->setValue(kLargeText, largeText);
    emit largeTextChanged();
}

} // namespace hushmark
