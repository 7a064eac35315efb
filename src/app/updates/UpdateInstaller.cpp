/*
 * Chooses where an archive goes, stages it there, checks it and gives it its final name. The calls
 * build on each other: target() picks the place, stage() opens a temporary file in that folder,
 * the caller fills it, verify() checks length and signature, and install() moves it. install()
 * does not verify again, so it must follow a successful verify(). Until a move succeeds, the
 * QTemporaryFile still owns the file and deletes it when destroyed.
 */
#include "app/updates/UpdateInstaller.h"

#include "app/updates/Ed25519.h"
#include "app/updates/UpdateConfiguration.h"
#include "core/documents/Publish.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace hushmark {

namespace {

constexpr int lastNumber = 100;

bool isAppImage(const UpdateItem& item)
{
    return item.archive && UpdateConfiguration::pathExtension(*item.archive).toLower() == QLatin1String("appimage");
}

// The archive's own file name when it is a plain visible one; a fixed name otherwise.
QString archiveName(const UpdateItem& item)
{
    const QString name = item.archive ? QFileInfo(item.archive->path(QUrl::FullyDecoded)).fileName() : QString();
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("Hushmark-update.") + (item.archive ? UpdateConfiguration::pathExtension(*item.archive) : QString());
    return name;
}

// The first try keeps the name; later ones put the number before the last extension, so number 2
// turns "Hushmark-0.2.0.AppImage" into "Hushmark-0.2.0-2.AppImage". A name without an extension
// gets the number at its end.
QString numbered(const QString& name, int number)
{
    if (number == 1) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = QLatin1Char('-') + QString::number(number);
    return dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
}

// 0 or errno; never replaces an existing file.
int moveToFreeName(const QByteArray& from, const QByteArray& to)
{
    int error = Publish::renameNoReplace(from.constData(), to.constData()) == 0 ? 0 : errno;
    // EINVAL is the answer of a file system that has no no-replace rename. link() also refuses an
    // existing name, with EEXIST, so the fallback keeps the same promise, and the old name goes
    // only once the new one exists.
    if (error == EINVAL) {
        if (::link(from.constData(), to.constData()) != 0) return errno;
        ::unlink(from.constData());
        error = 0;
    }
    return error;
}

// Makes a finished rename survive a crash of the whole system.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

UpdateLocations UpdateLocations::system()
{
    return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), qEnvironmentVariable("APPIMAGE")};
}

UpdateInstaller::Target UpdateInstaller::target(const UpdateItem& item) const
{
    if (locations_.appImage.isEmpty() || !isAppImage(item)) return Target::downloads;
    // Renaming over the AppImage needs write access to its folder, not to the file itself. A
    // symbolic link is ruled out because the rename would replace the link rather than the file
    // behind it.
    const QFileInfo running(locations_.appImage);
    const QFileInfo folder(running.absolutePath());
    // Only the user's own file is replaced, never through elevated rights.
    const bool own = running.isFile() && !running.isSymLink() && running.ownerId() == ::getuid();
    return own && folder.isWritable() ? Target::appImage : Target::downloads;
}

std::unique_ptr<QTemporaryFile> UpdateInstaller::stage(Target target) const
{
    const QString folder =
        target == Target::appImage ? QFileInfo(locations_.appImage).absolutePath() : locations_.downloads;
    if (folder.isEmpty() || !QDir().mkpath(folder)) return nullptr;
    // Staging in the destination folder keeps the later rename within one file system; across two
    // it would fail.
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.hushmark-update-XXXXXX"));
    if (!file->open()) return nullptr;
    return file;
}

bool UpdateInstaller::verify(QFile& staged, qint64 length, const QByteArray& signature, const QByteArray& publicKey)
{
    // An empty file cannot be mapped, and a wrong size ends here before any signature work.
    if (length <= 0 || staged.size() != length) return false;
    uchar* bytes = staged.map(0, length);
    if (!bytes) return false;
    const bool valid = Ed25519::verify(publicKey, bytes, std::size_t(length), signature);
    staged.unmap(bytes);
    return valid;
}

std::optional<QString> UpdateInstaller::install(QTemporaryFile& staged, Target target, const UpdateItem& item) const
{
    // The data goes to disk before the new name does; otherwise a crash could leave the final name
    // on an incomplete file.
    if (!staged.flush()) return std::nullopt;
    ::fsync(staged.handle());
    return target == Target::appImage ? replaceAppImage(staged) : saveToDownloads(staged, item);
}

std::optional<QString> UpdateInstaller::replaceAppImage(QTemporaryFile& staged) const
{
    const QFileInfo running(locations_.appImage);
    // The staged file starts as 0600, so it is made executable before the swap; the AppImage can
    // then be started from the moment it has its name.
    if (!staged.setPermissions(running.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) return std::nullopt;
    // rename() swaps the name in one step: the file is either the old or the new AppImage.
    if (::rename(QFile::encodeName(staged.fileName()).constData(), QFile::encodeName(running.absoluteFilePath()).constData()) != 0)
        return std::nullopt;
    staged.setAutoRemove(false);
    syncFolder(running.absolutePath());
    return running.absoluteFilePath();
}

std::optional<QString> UpdateInstaller::saveToDownloads(QTemporaryFile& staged, const UpdateItem& item) const
{
    const QString name = archiveName(item);
    const QByteArray from = QFile::encodeName(staged.fileName());
    // Tries the plain name, then "-2" up to "-100". Only a taken name (EEXIST) leads to the next
    // try; any other error would not go away with a new name.
    for (int number = 1; number <= lastNumber; ++number) {
        const QString target = QDir(locations_.downloads).absoluteFilePath(numbered(name, number));
        const int error = moveToFreeName(from, QFile::encodeName(target));
        if (error == 0) {
            staged.setAutoRemove(false);
            syncFolder(locations_.downloads);
            return target;
        }
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace hushmark
