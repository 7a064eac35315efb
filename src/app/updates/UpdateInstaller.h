// Where a verified update goes. Running as a user-owned AppImage in a writable folder,
// an AppImage update atomically takes the place of the running file (it takes effect at
// the next start); otherwise the verified archive is saved to the downloads folder under
// a free name. Archives are staged as hidden files inside their destination folder, so
// nothing is written anywhere else, and only a verified file ever leaves staging.
#pragma once

#include "app/updates/UpdateFeed.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>

namespace hushmark {

struct UpdateLocations {
    // Where verified archives are saved; created when missing.
    QString downloads;
    // The running AppImage file; empty when the application is not one.
    QString appImage;

    // The user's downloads folder and $APPIMAGE.
    static UpdateLocations system();
};

class UpdateInstaller {
public:
    enum class Target { appImage, downloads };

    explicit UpdateInstaller(UpdateLocations locations) : locations_(std::move(locations)) {}

    Target target(const UpdateItem& item) const;

    // An empty hidden 0600 file in the target's folder, removed unless installed.
    std::unique_ptr<QTemporaryFile> stage(Target target) const;

    // The staged file holds exactly `length` bytes whose signature verifies with the key.
    static bool verify(QFile& staged, qint64 length, const QByteArray& signature, const QByteArray& publicKey);

    // Moves a verified staged file into place; the installed file's path, or none.
    std::optional<QString> install(QTemporaryFile& staged, Target target, const UpdateItem& item) const;

    const UpdateLocations& locations() const { return locations_; }

private:
    std::optional<QString> replaceAppImage(QTemporaryFile& staged) const;
    std::optional<QString> saveToDownloads(QTemporaryFile& staged, const UpdateItem& item) const;

    UpdateLocations locations_;
};

} // namespace hushmark
