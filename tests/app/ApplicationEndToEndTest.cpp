// The application as its build lays it out: bin/hushmark, started on the offscreen
// platform with runtime, data and settings folders of its own, opens a PDF through
// "Open Document…", takes a dropped Word file and image, and writes a batch export of a
// dropped folder, every document read by lib/hushmark/hushmark-reader beside it. The
// driver loaded into the process (driver/ApplicationDriver.cpp) acts as the user and
// reports what the window shows. HM_E2E_APPLICATION names another hushmark to check
// instead, such as one installed by `cmake --install`.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

const QString kFixtures = QStringLiteral(HM_SOURCE_DIR "/tests/documents/fixtures/");

QString application()
{
    const QString chosen = qEnvironmentVariable("HM_E2E_APPLICATION");
    return chosen.isEmpty() ? QStringLiteral(HM_APP_BINARY) : chosen;
}

class ApplicationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* folder : {"runtime", "data", "config", "documents", "batch", "copies"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString& relative) const { return home.path() + u'/' + relative; }

    void copy(const QString& fixture, const QString& to) { ASSERT_TRUE(QFile::copy(kFixtures + fixture, path(to))); }

    void write(const QString& to, const QByteArray& bytes)
    {
        QFile file(path(to));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs the application through the steps and returns its report.
    QJsonArray run(const QStringList& steps)
    {
        write(QStringLiteral("steps"), steps.join(u'\n').toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("HM_DRIVER_STEPS"), path("steps"));
        environment.insert(QStringLiteral("HM_DRIVER_REPORT"), path("report.json"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HM_APP_DRIVER));
        // The driver comes before the sanitizer runtime in a sanitizer build.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(application(), {});
        // Generous for a loaded machine; a hang still fails.
        const bool finished = app.waitForFinished(300'000);
        errors = QString::fromLocal8Bit(app.readAllStandardError());
        if (!finished) {
            app.kill();
            app.waitForFinished();
        }
        EXPECT_TRUE(finished) << errors.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << errors.toStdString();
        QFile report(path("report.json"));
        if (!report.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(report.readAll()).array();
    }

    QTemporaryDir home;
    QString errors;
};

TEST_F(ApplicationEndToEnd, ReadsDocumentsAndExportsABatchThroughItsReaderProcess)
{
    copy(QStringLiteral("raster/text.pdf"), QStringLiteral("documents/invoice.pdf"));
    copy(QStringLiteral("word/libreoffice-table-list.docx"), QStringLiteral("documents/meeting.docx"));
    copy(QStringLiteral("raster/card.png"), QStringLiteral("documents/card.png"));
    write(QStringLiteral("batch/letter.txt"), "Dear Maria Schneider,\nplease write to maria.schneider@example.com.\n");
    copy(QStringLiteral("word/libreoffice-table-list.docx"), QStringLiteral("batch/meeting.docx"));
    copy(QStringLiteral("raster/text.pdf"), QStringLiteral("batch/invoice.pdf"));

    const QJsonArray report = run({u"open "_qs + path("documents/invoice.pdf"), u"drop "_qs + path("documents/meeting.docx"),
                                   u"drop "_qs + path("documents/card.png"),
                                   u"batch "_qs + path("batch") + u' ' + path("copies")});
    ASSERT_EQ(report.size(), 4) << QJsonDocument(report).toJson().toStdString() << errors.toStdString();

    const struct {
        const char* document;
        const char16_t* expected;
    } reads[] = {
        {"invoice.pdf", u"Invoice for Maria Schneider\nIBAN DE89 3704 0044 0532 0130 00"},
        {"meeting.docx", u"Meeting notes for Jana Nowak\nCall Jana at +49 30 1234567"},
        {"card.png", u"Maria Schneider"},  // recognised in the picture
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject entry = report[i].toObject();
        EXPECT_TRUE(entry.value(u"document"_qs).toString().endsWith(QString::fromLatin1(reads[i].document)));
        EXPECT_FALSE(entry.contains(u"issue"_qs)) << entry.value(u"issue"_qs).toString().toStdString();
        EXPECT_TRUE(entry.value(u"text"_qs).toString().contains(QString::fromUtf16(reads[i].expected)))
            << reads[i].document << ": " << entry.value(u"text"_qs).toString().toStdString();
    }

    const QJsonObject batch = report[3].toObject();
    EXPECT_EQ(batch.value(u"rows"_qs).toArray(),
              (QJsonArray{u"Protected.pdf"_qs, u"Protected.txt"_qs, u"Protected.docx"_qs}))
        << QJsonDocument(batch).toJson().toStdString();
    EXPECT_EQ(batch.value(u"status"_qs).toString().toStdString(), "3 saved, 0 failed");
    EXPECT_EQ(QDir(path("copies")).entryList(QDir::Files, QDir::Name),
              (QStringList{u"Protected.docx"_qs, u"Protected.pdf"_qs, u"Protected.txt"_qs}));
    QFile letter(path("copies/Protected.txt"));
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly));
    const QByteArray protectedLetter = letter.readAll();
    EXPECT_FALSE(protectedLetter.contains("maria.schneider@example.com")) << protectedLetter.toStdString();
    EXPECT_TRUE(protectedLetter.contains("[EMAIL_1]")) << protectedLetter.toStdString();
}

} // namespace
} // namespace hushmark
