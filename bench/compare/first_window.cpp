// Preloaded into a Qt program by bench/compare/compare.sh: when the first top-level
// window is exposed it prints the monotonic clock (seconds) on standard output and ends
// the process at once, so that the script can time the way from launch to a window.
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstExpose final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%ld.%09ld\n", long(now.tv_sec), long(now.tv_nsec));
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }
};

// Runs in every application object's constructor, the start-up probe's included.
void watch()
{
    QCoreApplication::instance()->installEventFilter(new FirstExpose);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
