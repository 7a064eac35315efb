// The download manager of the local models: finds the installed models, downloads one
// model's files at a time from the hub into a staging folder, verifies each file off the
// GUI thread, swaps the model's folder in only after every file passed, and removes
// installed models. Used only on the GUI thread.
#pragma once

#include "app/models/DetectorChoice.h"
#include "inference/ModelRuntime.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QNetworkReply;

namespace hushmark {

// How the download manager reads and changes the session's chosen model.
struct ModelSelection {
    std::function<DetectorChoice()> get;
    std::function<void(DetectorChoice)> set;
};

// What varies between the application and the tests.
struct ModelDownloadOptions {
    // Empty: the built-in catalog.
    const ModelCatalog* catalog = nullptr;
    // Empty: $XDG_DATA_HOME/Hushmark/Models.
    std::filesystem::path modelsRoot;
    // Off in tests, whose loopback hub no proxy may intercept.
    bool systemProxy = true;
    // Deletes a model folder; throws std::system_error. Empty: the file system.
    std::function<void(const std::filesystem::path&)> removeFolder;
    // Runs on the verification thread before each file is verified (tests hold it there).
    std::function<void()> beforeVerify;
    // Longest silence of a transfer, and longest transfer of one file.
    int transferTimeoutMs = 60'000;
    int fileTimeoutMs = 3'600'000;
};

class ModelDownloads final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<hushmark::DetectorChoice> installing READ installing NOTIFY installingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::set<hushmark::DetectorChoice> installed READ installed NOTIFY installedChanged)

public:
    // Removes the staging folders a crash left behind, then finds the installed models.
    explicit ModelDownloads(ModelDownloadOptions options = {}, QObject* parent = nullptr);
    // A download in progress is dropped without a message; its staging folder is removed.
    ~ModelDownloads() override;

    const std::optional<DetectorChoice>& installing() const { return installing_; }
    double progress() const { return progress_; }
    const std::optional<QString>& error() const { return error_; }
    // Always holds the standard detector.
    const std::set<DetectorChoice>& installed() const { return installed_; }
    const ModelCatalog& catalog() const { return *options_.catalog; }

    // Downloads the choice and selects it; nothing for standard or while a download runs.
    void install(DetectorChoice choice, ModelSelection selection);
    // Deletes an installed model, switching the selection to standard first if it is in
    // use; nothing for standard or while a download runs.
    void remove(DetectorChoice choice, ModelSelection selection);
    // Stops the running transfer at once; a verification in progress completes first and
    // the download ends before the next file or before the folder is replaced.
    void cancel();

    // The sentence after "Download failed. " when redirected to an address other than
    // HTTPS (a hub on this machine, as in tests, may also redirect to plain HTTP on it).
    static const QString insecureRedirect;
    // The sentence after "Download failed. " when the catalog has no usable hub address.
    static const QString noHubAddress;

signals:
    void installingChanged();
    void progressChanged();
    void errorChanged();
    void installedChanged();

private:
    struct Install;

    void findInstalled();
    void removeStaleStaging();
    std::optional<QString> prepare(Install& install);
    void startFile();
    void connectTransfer(QNetworkReply* reply, std::uint64_t limit);
    void abortTransfer(std::optional<QString> reason);
    void fileFinished();
    void verifyFile();
    void fileVerified(const QString& failure);
    void commit();
    void finish(std::optional<QString> failure);
    void setProgress(double value);
    void setError(std::optional<QString> value);

    ModelDownloadOptions options_;
    std::optional<DetectorChoice> installing_;
    double progress_ = 0;
    std::optional<QString> error_;
    std::set<DetectorChoice> installed_{DetectorChoice::standard};
    std::unique_ptr<Install> current_;
};

} // namespace hushmark
