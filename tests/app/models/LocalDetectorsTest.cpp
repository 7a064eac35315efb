// Each local detector end to end: its tiny model and tokenizer files installed in a
// Models folder, loaded by the model runtime with the real ONNX Runtime, and a text
// protected through the session, where the model's spans become tags.
#include "SessionFakes.h"
#include "TinyModelFiles.h"

#include "app/session/Session.h"
#include "core/engine/Unicode.h"
#include "inference/ModelRuntime.h"

#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace hushmark::testing {
namespace {

struct Case {
    DetectorChoice choice;
    QString text;
    QString found;       // what the model marks
    std::u16string category;
};

TEST(LocalDetectorsTest, ModelSpansBecomeTagsThroughTheSession)
{
    // The tiny tagger: a token opening with 'A' begins a person, with 'a' continues one.
    const Case cases[] = {
        {DetectorChoice::windrose, QStringLiteral("see Axq azz soon"), QStringLiteral("Axq azz"), u"person"},
        {DetectorChoice::gliner, QStringLiteral("call zorblat now"), QStringLiteral("zorblat"), u"person"},
        {DetectorChoice::privacy, QStringLiteral("cc x y cc"), QStringLiteral("x y"), u"person"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(detector::raw(c.choice));
        TemporaryFolder models;
        const StubModel stub = tinyModel(c.choice);
        installStub(models.path(), stub);
        const ModelCatalog catalog = stubCatalog({stub});
        ModelRuntime runtime(catalog, models.path(), runtimeLibrary());

        SessionHarness h;
        SessionServices services = h.services();
        services.makeProtector = nullptr;  // the session's own protector
        services.detectModel = [&](std::u16string_view text, DetectorChoice choice) {
            return runtime.detect(text, choice);
        };
        services.unloadModel = [&] { runtime.unload(); };
        Session s(h.settingsFile(), services);
        s.setModel(c.choice);
        s.setSource(c.text);
        h.scheduler->advance(Session::scanDelay);
        ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));

        ASSERT_TRUE(s.result());
        const Protection& p = *s.result();
        ASSERT_NE(p, Protection::modelFailure());
        ASSERT_EQ(p.findings.size(), 1u) << QString::fromStdU16String(p.text).toStdString();
        EXPECT_EQ(p.findings[0].method, u"Local model");
        EXPECT_EQ(p.findings[0].category, c.category);
        EXPECT_EQ(QString::fromStdU16String(std::u16string(text::slice(c.text.toStdU16String(), p.sourceRanges[0]))),
                  c.found);
        EXPECT_EQ(QString::fromStdU16String(p.text), QString(c.text).replace(c.found, QStringLiteral("[PERSON_1]")));
        EXPECT_EQ(runtime.active(), c.choice);
    }
}

} // namespace
} // namespace hushmark::testing
