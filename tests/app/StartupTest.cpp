// What the process sets up before the window: no core dumps, the user defaults' file,
// and a plain sentence when there is no display to show the window on.
#include "app/desktop/CoreDumps.h"
#include "app/desktop/GraphicalSession.h"
#include "app/session/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

TEST(StartupTest, CoreDumpsAreOff)
{
    // In a child: a test process that is not dumpable cannot be checked for leaks.
    const pid_t child = fork();
    if (child == 0) {
        const bool disabled = CoreDumps::disable();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const bool ok = disabled && core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(StartupTest, UserDefaultsLiveInTheConfigFolderUnderTheApplicationsName)
{
    // The test runner points XDG_CONFIG_HOME at a temporary folder; test mode would
    // redirect it.
    QStandardPaths::setTestModeEnabled(false);
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Hushmark/Hushmark.conf"_qs;
    EXPECT_EQ(UserDefaults::defaultFile(), expected);
    {
        UserDefaults defaults;
        defaults.setDetectorChoice(u"standard"_qs);
    }
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Unknown Organization"_qs));
}

TEST(StartupTest, WithoutADisplaySaysThatAGraphicalSessionIsNeeded)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
    environment.insert(u"XDG_DATA_HOME"_qs, runtime.path() + u"/data"_qs);
    environment.insert(u"XDG_CONFIG_HOME"_qs, runtime.path() + u"/config"_qs);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QString::fromUtf8(HM_APP_BINARY), {});
    ASSERT_TRUE(app.waitForFinished(60'000));
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(GraphicalSessionGuard::missingSentence))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"Reinstalling"_qs)) << errors.toStdString();
}

} // namespace
} // namespace hushmark
