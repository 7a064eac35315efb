#include "app/desktop/GraphicalSession.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

namespace hushmark {
namespace {

// The handler is a plain function, so the one it passes messages on to is kept here
// while a guard is alive.
QtMessageHandler forwardTo = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", GraphicalSessionGuard::missingSentence);
        std::fflush(stderr);
        _exit(1);
    }
    if (forwardTo) forwardTo(type, context, message);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard() : previous_(qInstallMessageHandler(handle))
{
    forwardTo = previous_;
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(previous_);
    forwardTo = nullptr;
}

} // namespace hushmark
