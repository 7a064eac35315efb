// hushmark [--protect-selection]
// Starts Hushmark, or hands the request to the instance already running: a plain
// launch shows its window, --protect-selection sends standard input (UTF-8) into it.
#include "app/HushmarkApp.h"
#include "app/desktop/CoreDumps.h"
#include "app/desktop/GraphicalSession.h"
#include "app/desktop/SelectionService.h"
#include "app/desktop/SingleInstance.h"
#include "app/session/Session.h"
#include "app/style/AppStyle.h"
#include "app/style/Icons.h"
#include "core/files/AtomicFile.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace hushmark;

namespace {

// How long a second process keeps trying to reach an instance that holds the lock but
// is still starting up.
constexpr std::chrono::seconds kStartingInstancePatience{5};

int report(const QString& error)
{
    if (error.isEmpty()) return 0;
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
}

// Another process holds the instance lock: hand the request to it, or say why not.
// The socket is never taken over, however the instance behaves.
int handOver(const QString& socket, const InstanceRequest& request)
{
    const SingleInstance::Answer answer = SingleInstance::send(socket, request, kStartingInstancePatience);
    if (answer.kind == SingleInstance::Answer::Kind::answered) return report(answer.error);
    return report(SingleInstance::notAnswering);
}

} // namespace

int main(int argc, char** argv)
{
    CoreDumps::disable();
    // Text recognition runs on our own worker; OpenMP's extra spinning threads only
    // compete with it (and with the interface) for the same cores.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    InstanceRequest request;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--protect-selection") == 0) request.kind = InstanceRequest::Kind::protect;
    if (request.kind == InstanceRequest::Kind::protect) request.payload = SingleInstance::readSelection(stdin);

    const QString folder = SingleInstance::privateFolder(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty()) return report(SingleInstance::noRuntimeFolder);
    const QString socket = SingleInstance::socketPath(folder);
    const InstanceLock lock(folder);  // held until the process ends
    if (!lock.held()) {
        // Talking to a running instance needs no display.
        QCoreApplication probe(argc, argv);
        return handOver(socket, request);
    }
    // The only instance: no save is under way, so temporary files are a killed save's.
    AtomicFile::removeLeftovers(Session::defaultSettingsFile());

    std::unique_ptr<QApplication> app;
    {
        const GraphicalSessionGuard guard;
        app = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setStyle(new AppStyle);
    // No display name: the desktop would add it to every title ("Hushmark Settings —
    // Hushmark"); the titles name the application where they should.
    QApplication::setApplicationName(QStringLiteral("Hushmark"));
    QApplication::setApplicationVersion(QStringLiteral(HM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("hushmark"));
    QApplication::setWindowIcon(Icons::applicationIcon());

    HushmarkApp hushmark(Session::defaultSettingsFile());
    if (!hushmark.listen(socket))
        report(QStringLiteral("Hushmark could not open its request socket: other hushmark commands can’t reach this "
                              "window."));
    hushmark.start();
    if (request.kind == InstanceRequest::Kind::protect) {
        hushmark.selection().handle(request, [](std::optional<QString> error) {
            if (error) report(*error);
        });
    }
    return app->exec();
}
