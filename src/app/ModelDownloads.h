// The download manager of the local models, as far as the session and the Models tab
// observe it: which model is downloading, how far, the last error and what is installed.
// Without the model catalog no downloadable model is installed and nothing downloads.
#pragma once

#include "app/DetectorChoice.h"

#include <QObject>
#include <QString>

#include <optional>
#include <set>

namespace hushmark {

class ModelDownloads final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<hushmark::DetectorChoice> installing READ installing NOTIFY installingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::set<hushmark::DetectorChoice> installed READ installed NOTIFY installedChanged)

public:
    explicit ModelDownloads(QObject* parent = nullptr);

    const std::optional<DetectorChoice>& installing() const { return installing_; }
    double progress() const { return progress_; }
    const std::optional<QString>& error() const { return error_; }
    // Always holds the standard detector.
    const std::set<DetectorChoice>& installed() const { return installed_; }

signals:
    void installingChanged();
    void progressChanged();
    void errorChanged();
    void installedChanged();

private:
    std::optional<DetectorChoice> installing_;
    double progress_ = 0;
    std::optional<QString> error_;
    std::set<DetectorChoice> installed_{DetectorChoice::standard};
};

} // namespace hushmark
