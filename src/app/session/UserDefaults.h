// The user defaults: the detector choice and the two layout choices that the main
// window and the settings window share. QSettings has no change signal, so the layout
// choices are published here for both windows to follow.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>

namespace hushmark {

class UserDefaults final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool stacked READ stacked WRITE setStacked NOTIFY stackedChanged)
    Q_PROPERTY(bool largeText READ largeText WRITE setLargeText NOTIFY largeTextChanged)

public:
    // The application's defaults in defaultFile(); tests pass an INI file in a
    // temporary folder.
    explicit UserDefaults(QObject* parent = nullptr);
    explicit UserDefaults(const QString& iniFile, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/Hushmark/Hushmark.conf: named here because the application sets
    // no organization, which would put the file under "Unknown Organization".
    static QString defaultFile();

    // The stored text of "detectorChoice", empty when nothing is stored.
    QString detectorChoice() const;
    void setDetectorChoice(const QString& raw);

    bool stacked() const;
    void setStacked(bool stacked);
    bool largeText() const;
    void setLargeText(bool largeText);

signals:
    void stackedChanged();
    void largeTextChanged();

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace hushmark
