// The Models tab: its memory and size texts, and the real tab driven with clicks over a
// session whose download manager fetches the tiny Windrose model from a loopback hub and
// whose scans run it on the real runtime.
#include "LoopbackHub.h"
#include "SessionFakes.h"
#include "TinyModelFiles.h"

#include "app/models/ModelAdvice.h"
#include "app/models/ModelsTab.h"
#include "app/session/Session.h"
#include "app/style/Palette.h"
#include "inference/ModelRuntime.h"

#include "engine/TemporaryFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace hushmark::testing {
namespace {

// Memory is counted in binary gigabytes, while the download sizes below are decimal megabytes.
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

TEST(ModelAdviceTest, MemoryHeaderAndAdviceFollowTheWholeGigabytes)
{
    struct Case {
        std::uint64_t memory;
        const char* header;
        bool shortFor16;  // gliner and privacy; standard and windrose need 8
    };
    // Part gigabytes are cut off and not rounded: 15.9 GB reads as 15 and is short for a model
    // that wants 16. Exactly 16 is enough.
    const Case cases[] = {
        {8 * kGiB, "This computer \u00b7 8 GB memory", true},
        {std::uint64_t(15.9 * double(kGiB)), "This computer \u00b7 15 GB memory", true},
        {16 * kGiB, "This computer \u00b7 16 GB memory", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelAdvice::memoryHeader(c.memory).toStdString(), c.header);
        for (DetectorChoice choice : kAllDetectorChoices) {
            const bool big = detector::recommendedMemory(choice) == 16;
            EXPECT_EQ(ModelAdvice::memoryShort(choice, c.memory), big && c.shortFor16) << c.header;
        }
        EXPECT_EQ(ModelAdvice::memoryLine(DetectorChoice::gliner, c.memory).toStdString(),
                  c.shortFor16 ? "16 GB RAM recommended \u00b7 This computer has less RAM" : "16 GB RAM recommended");
        EXPECT_EQ(ModelAdvice::memoryLine(DetectorChoice::windrose, c.memory).toStdString(), "8 GB RAM recommended");
    }
    // One byte under 8 GB leaves 7 whole gigabytes, which is short even for the standard detector.
    EXPECT_TRUE(ModelAdvice::memoryShort(DetectorChoice::standard, 8 * kGiB - 1));
}

TEST(ModelAdviceTest, DownloadSizesAndModelCards)
{
    const ModelCatalog& builtIn = ModelCatalog::builtIn();
    EXPECT_EQ(ModelAdvice::downloadSize(builtIn.bytes(DetectorChoice::windrose)), QStringLiteral("58 MB download"));
    // Megabytes are decimal. With the two file sizes listed for this model further down,
    // 16,331,948 + 893,933,650 = 910,265,598 bytes, which gives 910; binary units would give 868.
    EXPECT_EQ(ModelAdvice::downloadSize(builtIn.bytes(DetectorChoice::gliner)), QStringLiteral("910 MB download"));
    EXPECT_EQ(ModelAdvice::downloadSize(builtIn.bytes(DetectorChoice::privacy)), QStringLiteral("945 MB download"));

    const StubModel stub{DetectorChoice::gliner, {{"tokenizer.json", "{}"}}};
    EXPECT_EQ(ModelAdvice::modelCard(stubCatalog({stub}), DetectorChoice::gliner),
              QUrl(QStringLiteral("https://hub.test/test/gliner")));
    // The standard detector has no repository, so there is no page to link to.
    EXPECT_EQ(ModelAdvice::modelCard(stubCatalog({stub}), DetectorChoice::standard), std::nullopt);
    // Without a usable hub address no link is offered.
    for (const char* hub : {"", "ftp://hub.test/", "https://hub.test"})
        EXPECT_EQ(ModelAdvice::modelCard(stubCatalog({stub}, hub), DetectorChoice::gliner), std::nullopt) << hub;
    // The shipped catalog links to the public hub's model pages.
    EXPECT_EQ(ModelAdvice::modelCard(builtIn, DetectorChoice::gliner),
              QUrl(QStringLiteral("https://huggingface.co/onnx-community/gliner_multi_pii-v1")));
    EXPECT_EQ(ModelAdvice::modelCard(builtIn, DetectorChoice::privacy),
              QUrl(QStringLiteral("https://huggingface.co/openai/privacy-filter")));
}

// The tiny Windrose and PrivacyFilter models pinned to the hub; GLiNER as a build without
// pins lists it, with its public repository but no revision or digests.
ModelCatalog partlyPinned(const std::string& hub)
{
    // Built first as a full stub catalog so that the two pinned entries carry the right revision,
    // sizes and digests of the tiny files; they are then copied beside the unpinned one.
    const ModelCatalog pinned =
        stubCatalog({tinyModel(DetectorChoice::windrose), tinyModel(DetectorChoice::privacy)}, hub);
    return ModelCatalog(hub, {{DetectorChoice::windrose, pinned.entry(DetectorChoice::windrose)},
                              {DetectorChoice::privacy, pinned.entry(DetectorChoice::privacy)},
                              {DetectorChoice::gliner,
                               {"onnx-community/gliner_multi_pii-v1",
                                "",
                                {{"tokenizer.json", 16'331'948, ""}, {"onnx/model_q4.onnx", 893'933'650, ""}}}}});
}

TEST(ModelAdviceTest, ModelsThisBuildCannotDownloadSaySo)
{
    // The longer sentence is for a model without a repository. One that has a repository but lacks
    // usable pins gets the short one.
    const std::string general = "This build has no pinned copy of this model to download.";
    const std::string noSource = "This build has no pinned copy of this model to download; the model has no public source.";
    const ModelCatalog catalog = partlyPinned("https://hub.test/");
    EXPECT_EQ(ModelAdvice::unpinnedReason(catalog, DetectorChoice::standard), std::nullopt);
    EXPECT_EQ(ModelAdvice::unpinnedReason(catalog, DetectorChoice::windrose), std::nullopt);
    EXPECT_EQ(ModelAdvice::unpinnedReason(catalog, DetectorChoice::gliner)->toStdString(), general);

    // The source's own catalog: no pins at all, and no repository for Windrose.
    std::ifstream source(HM_SOURCE_DIR "/src/inference/ModelCatalog.json");
    // Reads the raw characters through stream buffer iterators, so white space is kept; the empty
    // braces are the end iterator.
    const ModelCatalog unpinned = ModelCatalog::fromJson(std::string(std::istreambuf_iterator<char>(source), {}));
    EXPECT_EQ(ModelAdvice::unpinnedReason(unpinned, DetectorChoice::windrose)->toStdString(), noSource);
    EXPECT_EQ(ModelAdvice::unpinnedReason(unpinned, DetectorChoice::gliner)->toStdString(), general);
    EXPECT_EQ(ModelAdvice::unpinnedReason(unpinned, DetectorChoice::privacy)->toStdString(), general);
    // Pins under a hub address that is not secure cannot be used either.
    EXPECT_EQ(ModelAdvice::unpinnedReason(partlyPinned("http://hub.test/"), DetectorChoice::windrose)->toStdString(),
              general);
}

// Wires the real parts together: a click on the tab reaches the session, whose download manager
// fetches from the hub into models_, and a later scan loads the model from that same folder
// through runtime_. The catalog is shared by the manager and the runtime, so what one installs the
// other accepts.
class ModelsTabTest : public ::testing::Test {
protected:
    // The initialisers use hub_, models_ and catalog_, which works because these are declared
    // ahead of the members built from them.
    ModelsTabTest()
        : stub_(tinyModel(DetectorChoice::windrose)),
          catalog_(partlyPinned(hub_.base())),
          runtime_(catalog_, models_.path(), runtimeLibrary())
    {
        // Only Windrose's files get routes. PrivacyFilter is pinned in the catalog, so its button
        // can be enabled, but the hub has nothing to send for it.
        for (const auto& [path, bytes] : stub_.files)
            hub_.routes[route(path)] = {200, QByteArray::fromStdString(bytes)};
        SessionServices services = harness_.services();
        services.makeProtector = nullptr;  // the session's own protector over the runtime
        services.detectModel = [this](std::u16string_view text, DetectorChoice choice) {
            return runtime_.detect(text, choice);
        };
        services.unloadModel = [this] { runtime_.unload(); };
        // A pointer to the fixture's catalog, the same object that runtime_ was given, so it has
        // to outlive the session.
        services.downloads.catalog = &catalog_;
        services.downloads.modelsRoot = models_.path();
        services.downloads.systemProxy = false;
        session_ = std::make_unique<Session>(harness_.settingsFile(), services);
        // The tab is told 8 GB whatever the machine has, which is enough for Windrose and short
        // for GLiNER, so the colours tested below do not depend on where the test runs.
        tab_ = std::make_unique<ModelsTab>(*session_, 8 * kGiB);
        tab_->show();
    }

    QByteArray route(const std::string& path) const
    {
        return QByteArray::fromStdString("/test/windrose/resolve/" + stubRevision(DetectorChoice::windrose) + "/" +
                                         path);
    }
    // Finds a control by object name: the kind, a dot and the raw value of the choice. The result
    // is null when the row has no such control or it has another type, and some tests rely on that
    // null.
    template <class T>
    T* control(const char* kind, DetectorChoice choice) const
    {
        return tab_->findChild<T*>(QString::fromLatin1(kind) + QLatin1Char('.') + rawValue(choice));
    }
    QPushButton* button(const char* kind, DetectorChoice choice) const { return control<QPushButton>(kind, choice); }
    // Asks about visibility relative to the tab, so the answer depends on what the tab hides and
    // not on the window. A control that does not exist counts as not shown.
    bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(tab_.get()); }
    QLabel* error() const { return tab_->findChild<QLabel*>(QStringLiteral("downloadError")); }
    // Insists that the button is visible and enabled before clicking, so that a click that could
    // have no effect fails here and not later as a puzzling state.
    void click(QAbstractButton* button) const
    {
        ASSERT_TRUE(shown(button) && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Destroyed in reverse order, and that is needed: the tab refers to the session, and the
    // session's services refer to runtime_ and catalog_ and use models_ and the hub.
    LoopbackHub hub_;
    TemporaryFolder models_;
    StubModel stub_;
    ModelCatalog catalog_;
    ModelRuntime runtime_;
    SessionHarness harness_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<ModelsTab> tab_;
};

TEST_F(ModelsTabTest, DownloadAndUseSelectsTheModelAndScansWithIt)
{
    // Before: the standard row is in use, without size, model card or remove button.
    EXPECT_TRUE(shown(control<QLabel>("inUse", DetectorChoice::standard)));
    // A null here means that the standard row has no such label at all, whereas its remove button
    // is merely required not to be shown.
    EXPECT_EQ(control<QLabel>("size", DetectorChoice::standard), nullptr);
    EXPECT_EQ(control<QLabel>("card", DetectorChoice::standard), nullptr);
    EXPECT_FALSE(shown(control<QToolButton>("remove", DetectorChoice::standard)));
    // The hub's base address ends with a slash, so the repository is appended directly.
    EXPECT_TRUE(control<QLabel>("card", DetectorChoice::windrose)->text().contains(
        QString::fromStdString(hub_.base() + "test/windrose")));
    // GLiNER wants 16 GB on a computer said to have 8, so its line is in the caution colour;
    // Windrose wants 8 and keeps the normal one.
    EXPECT_EQ(control<QLabel>("memory", DetectorChoice::gliner)->palette().color(QPalette::WindowText),
              Palette::caution);
    EXPECT_NE(control<QLabel>("memory", DetectorChoice::windrose)->palette().color(QPalette::WindowText),
              Palette::caution);

    // One click does both things: it downloads the model and, once that has succeeded, selects it.
    // The test makes no separate click on a use button.
    click(button("download", DetectorChoice::windrose));
    ASSERT_TRUE(waitUntil([&] { return !session_->downloads()->installing(); }));
    EXPECT_FALSE(shown(error()));
    EXPECT_EQ(session_->model(), DetectorChoice::windrose);
    EXPECT_EQ(control<QLabel>("mark", DetectorChoice::windrose)->accessibleName(), QStringLiteral("Selected"));
    EXPECT_TRUE(shown(control<QLabel>("inUse", DetectorChoice::windrose)));
    EXPECT_TRUE(shown(control<QToolButton>("remove", DetectorChoice::windrose)));
    EXPECT_TRUE(shown(button("use", DetectorChoice::standard)));

    session_->setSource(QStringLiteral("see Axq azz soon"));
    // The scan waits for a delay on the harness's scheduler, so time is moved on by hand. The scan
    // itself then runs for real, hence the wait for busy() to end.
    harness_.scheduler->advance(Session::scanDelay);
    ASSERT_TRUE(waitUntil([&] { return !session_->busy(); }));
    ASSERT_TRUE(session_->result());
    ASSERT_EQ(session_->result()->findings.size(), 1u);
    EXPECT_EQ(session_->result()->findings[0].method, u"Local model");
    // The tiny tagger starts a person at a token opening with A and continues it at one opening
    // with a, so "Axq azz" is a single finding and becomes a single tag, with the words around it
    // unchanged.
    EXPECT_EQ(QString::fromStdU16String(session_->result()->text), QStringLiteral("see [PERSON_1] soon"));

    // Removing the model in use returns to the standard detector.
    click(control<QToolButton>("remove", DetectorChoice::windrose));
    // Checked without a wait: the selection has changed by the time the click returns.
    EXPECT_EQ(session_->model(), DetectorChoice::standard);
    EXPECT_TRUE(shown(button("download", DetectorChoice::windrose)));
    EXPECT_FALSE(std::filesystem::exists(models_.path() / stubRevision(DetectorChoice::windrose)));
}

TEST_F(ModelsTabTest, ADownloadDisablesTheOtherRowsAndCancelShowsNothing)
{
    hub_.routes[route("vectors.npz")].stallAfter = 10;
    click(button("download", DetectorChoice::windrose));
    // Files are fetched one after another, so a second request means that the first file has
    // arrived and the download now hangs in the stalled one.
    ASSERT_TRUE(waitUntil([&] { return hub_.requests.size() == 2; }));
    EXPECT_TRUE(shown(control<QProgressBar>("progress", DetectorChoice::windrose)));
    EXPECT_FALSE(shown(button("download", DetectorChoice::windrose)));
    // PrivacyFilter is the telling row: its button is enabled when nothing is running, so the
    // running download is what disables it. GLiNER's would be disabled anyway.
    EXPECT_FALSE(button("download", DetectorChoice::privacy)->isEnabled());
    EXPECT_FALSE(control<QLabel>("inUse", DetectorChoice::standard)->isEnabled());

    click(button("cancel", DetectorChoice::windrose));
    // No wait here either: cancelling a transfer ends the install within the click itself.
    EXPECT_EQ(session_->downloads()->installing(), std::nullopt);
    EXPECT_FALSE(shown(error()));
    EXPECT_FALSE(shown(control<QProgressBar>("progress", DetectorChoice::windrose)));
    EXPECT_TRUE(button("download", DetectorChoice::privacy)->isEnabled());
    // Ending a download must not simply enable all the buttons again, as this model still has no
    // pins.
    EXPECT_FALSE(button("download", DetectorChoice::gliner)->isEnabled());
    EXPECT_EQ(session_->model(), DetectorChoice::standard);
}

TEST_F(ModelsTabTest, AModelWithoutPinsOffersNoDownload)
{
    // Said before anything is pressed: the button is there but disabled, with the reason.
    QPushButton* download = button("download", DetectorChoice::gliner);
    EXPECT_TRUE(shown(download));
    EXPECT_FALSE(download->isEnabled());
    QLabel* reason = control<QLabel>("unpinned", DetectorChoice::gliner);
    // An assertion and not an expectation, because the lines below use the pointer; shown() also
    // turns down a null.
    ASSERT_TRUE(shown(reason));
    EXPECT_EQ(reason->text(), QStringLiteral("This build has no pinned copy of this model to download."));
    // The tooltip repeats the label, so the reason can also be read from the disabled button
    // itself.
    EXPECT_EQ(download->toolTip(), reason->text());
    // Lack of pins does not take the model card away: the link needs a hub address and a
    // repository, and both are present.
    EXPECT_TRUE(control<QLabel>("card", DetectorChoice::gliner)->text().contains(
        QString::fromStdString(hub_.base() + "onnx-community/gliner_multi_pii-v1")));
    // Pinned models say nothing of the kind, and their buttons work.
    for (DetectorChoice choice : {DetectorChoice::standard, DetectorChoice::windrose, DetectorChoice::privacy})
        EXPECT_EQ(control<QLabel>("unpinned", choice), nullptr) << rawValue(choice).toStdString();
    EXPECT_TRUE(button("download", DetectorChoice::windrose)->isEnabled());

    // A finished download elsewhere leaves it disabled.
    click(button("download", DetectorChoice::windrose));
    ASSERT_TRUE(waitUntil([&] { return !session_->downloads()->installing(); }));
    // The rows are updated when a download ends, and that update has to keep this button disabled
    // and its reason in view.
    EXPECT_FALSE(download->isEnabled());
    EXPECT_TRUE(shown(reason));
    // The hub's request list shows that nothing was asked for on behalf of another model.
    for (const QByteArray& request : hub_.requests) EXPECT_TRUE(request.startsWith("/test/windrose/")) << request.data();
}

TEST_F(ModelsTabTest, AFailedDownloadShowsItsReasonUnderTheRows)
{
    // Without its route the file gets an error reply after the download has already begun, so this
    // is a failure midway and not a refusal at the start.
    hub_.routes.erase(route("vectors.npz"));
    click(button("download", DetectorChoice::windrose));
    ASSERT_TRUE(waitUntil([&] { return !session_->downloads()->installing(); }));
    EXPECT_TRUE(shown(error()));
    EXPECT_EQ(error()->text(),
              QStringLiteral("Download failed. Model verification failed. Please download the model again."));
    // The download button is back in its row, so the user can try again, as the message suggests.
    EXPECT_TRUE(shown(button("download", DetectorChoice::windrose)));
    EXPECT_EQ(session_->model(), DetectorChoice::standard);
}

} // namespace
} // namespace hushmark::testing
