// hushmark [--protect-selection]
// Starts Hushmark, or hands the request to the instance already running: a plain
// launch shows its window, --protect-selection sends standard input (UTF-8) into it.
#include "app/HushmarkApp.h"
#include "app/Icons.h"
#include "app/SelectionService.h"
#include "app/Session.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace hushmark;

namespace {

int report(const QString& error)
{
    if (error.isEmpty()) return 0;
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
}

// None when no instance listens.
std::optional<int> handOver(const QString& socket, const InstanceRequest& request)
{
    const SingleInstance::Answer answer = SingleInstance::send(socket, request);
    switch (answer.kind) {
    case SingleInstance::Answer::Kind::noInstance: return std::nullopt;
    case SingleInstance::Answer::Kind::lost: return 1;
    case SingleInstance::Answer::Kind::answered: return report(answer.error);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Text recognition runs on our own worker; OpenMP's extra spinning threads only
    // compete with it (and with the interface) for the same cores.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    InstanceRequest request;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--protect-selection") == 0) request.kind = InstanceRequest::Kind::protect;
    if (request.kind == InstanceRequest::Kind::protect) request.payload = SingleInstance::readSelection(stdin);

    QString socket;
    {
        // Talking to a running instance needs no display.
        QCoreApplication probe(argc, argv);
        socket = SingleInstance::socketPath();
        if (!socket.isEmpty())
            if (auto status = handOver(socket, request)) return *status;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hushmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Hushmark"));
    QApplication::setApplicationVersion(QStringLiteral(HM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("hushmark"));
    QApplication::setWindowIcon(Icons::applicationIcon());

    HushmarkApp hushmark(Session::defaultSettingsFile());
    if (!socket.isEmpty() && !hushmark.listen(socket)) {
        // Another instance started at the same moment and won: hand over to it.
        if (auto status = handOver(socket, request)) return *status;
    }
    hushmark.start();
    if (request.kind == InstanceRequest::Kind::protect) {
        hushmark.selection().handle(request, [](std::optional<QString> error) {
            if (error) report(*error);
        });
    }
    return app.exec();
}
