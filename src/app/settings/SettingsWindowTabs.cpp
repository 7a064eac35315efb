// The three small tabs the settings window draws itself: Secrets, General and About.
#include "app/settings/SettingsWindow.h"

#include "app/session/Session.h"
#include "app/settings/CustomFormats.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#ifndef HM_MAKER_NAME
// Stands in when the build defines no name. A definition given by the build must be a quoted
// string literal as well, because buildAbout pastes it into QStringLiteral, which accepts nothing
// else.
#define HM_MAKER_NAME ""
#endif
#ifndef HM_MAKER_URL
#define HM_MAKER_URL ""
#endif

namespace hushmark {
namespace {

// One section of a grouped form: an optional header, its rows, an optional footer.
QGroupBox* section(const QString& header, std::initializer_list<QWidget*> rows, const QString& footer = {})
{
    // The box starts without a parent. Its layout makes the rows and the footer its children, and
    // the box itself is adopted when the caller adds it to a tab's column, so one tree owns them
    // all.
    auto* box = new QGroupBox(header);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    for (QWidget* row : rows) column->addWidget(row);
    if (!footer.isEmpty()) column->addWidget(SettingsStyle::secondary(footer));
    return box;
}

// Gives the Secrets and General tabs the same margins and spacing. The layout is installed on the
// page at once, so widgets added to it become the page's children.
QVBoxLayout* formColumn(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(14);
    return column;
}

// A checkbox that shows a value of the session and writes it back on every toggle; the
// refresh runs under a signal blocker so it never writes.
QCheckBox* boundSwitch(const QString& title, QObject* context, const std::function<bool()>& read,
                       const std::function<void(bool)>& write, const std::function<void(const std::function<void()>&)>& onChange)
{
    auto* box = new QCheckBox(title);
    // Captures the box and a copy of the reader, so it can still run after boundSwitch has
    // returned. The box has to live as long as the connection made by onChange; the callers tie
    // that connection to the page that also holds the box.
    auto refresh = [box, read] {
        const QSignalBlocker block(box);
        box->setChecked(read());
    };
    // The first value is set before toggled is connected, so building a tab writes nothing back.
    // Later changes arrive through the signal that onChange connects to the same refresh.
    refresh();
    QObject::connect(box, &QCheckBox::toggled, context, [write](bool on) { write(on); });
    onChange(refresh);
    return box;
}

} // namespace

// The lambdas capture the Session object through the local reference, not this window, so they
// stay valid after the method returns for as long as the session lives. Their connections use the
// page as context and end with it.
QWidget* SettingsWindow::buildSecrets()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("secretsTab"));
    QVBoxLayout* column = formColumn(page);
    Session& session = session_;
    // The switch has no flag of its own: it is on exactly while Category::secret is in the enabled
    // set. A change to that set made elsewhere shows here once preferencesChanged fires.
    QCheckBox* mask = boundSwitch(
        QStringLiteral("Permanently mask technical secrets"), page,
        [&session] { return session.preferences().enabled.contains(Category::secret); },
        [&session](bool on) {
            // Changes a fresh copy and hands back the whole set of preferences. Reading it at the
            // time of the toggle, rather than when the tab is built, keeps changes made to the
            // other preferences in between.
            Preferences next = session.preferences();
            if (on) next.enabled.insert(Category::secret);
            else next.enabled.erase(Category::secret);
            session.setPreferences(next);
        },
        [&session, page](const std::function<void()>& refresh) {
            connect(&session, &Session::preferencesChanged, page, refresh);
        });
    mask->setObjectName(QStringLiteral("maskSecrets"));
    // An empty header gives a box without a title, so the switch and its footer stand on their
    // own.
    column->addWidget(section({}, {mask}, QStringLiteral("Matches become [SECRET]. They cannot be restored, even when a glossary rule overlaps.")));
    column->addWidget(section(QStringLiteral("What Hushmark checks"),
                              {SettingsStyle::iconLabel(QStringLiteral("key"), QStringLiteral("Known API key formats and access tokens")),
                               SettingsStyle::iconLabel(QStringLiteral("lock"), QStringLiteral("Password assignments and authentication headers")),
                               SettingsStyle::iconLabel(QStringLiteral("doc.badge.gearshape"),
                                                        QStringLiteral("Private key blocks and credential-bearing URLs"))}));
    column->addWidget(section({}, {new CustomFormats(session_, Category::secret)}));
    column->addWidget(SettingsStyle::secondary(QStringLiteral("Check credentials before copying text or logs.")));
    // The stretch takes the spare height, which keeps the sections together at the top of a tall
    // window.
    column->addStretch(1);
    return page;
}

QWidget* SettingsWindow::buildGeneral()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("generalTab"));
    QVBoxLayout* column = formColumn(page);
    Session& session = session_;
    // The two workspace switches read and write this object instead of the session's preferences,
    // and each listens to its own change signal. The pointer is captured by value and used
    // unchecked, so it must be non-null and outlive the page.
    UserDefaults* defaults = session_.userDefaults();

    QCheckBox* stacked = boundSwitch(
        QStringLiteral("Stack text panes"), page, [defaults] { return defaults->stacked(); },
        [defaults](bool on) { defaults->setStacked(on); },
        [defaults, page](const std::function<void()>& refresh) { connect(defaults, &UserDefaults::stackedChanged, page, refresh); });
    QCheckBox* large = boundSwitch(
        QStringLiteral("Larger text"), page, [defaults] { return defaults->largeText(); },
        [defaults](bool on) { defaults->setLargeText(on); },
        [defaults, page](const std::function<void()>& refresh) { connect(defaults, &UserDefaults::largeTextChanged, page, refresh); });
    column->addWidget(section(QStringLiteral("Workspace"), {stacked, large}));

    // Kept in a member, unlike the other switches, so the window can still reach it after the page
    // is built. It follows the same preferencesChanged signal as the secrets switch and also
    // writes back a full copy.
    strict_ = boundSwitch(
        QStringLiteral("Strict mode"), page, [&session] { return session.preferences().strict; },
        [&session](bool on) {
            Preferences next = session.preferences();
            next.strict = on;
            session.setPreferences(next);
        },
        [&session, page](const std::function<void()>& refresh) {
            connect(&session, &Session::preferencesChanged, page, refresh);
        });
    strict_->setObjectName(QStringLiteral("strictMode"));
    column->addWidget(section({}, {strict_},
                              QStringLiteral("Check for extra business details in text and file exports. Strict mode may mask harmless text.")));

    // The code tags make QLabel treat the text as rich text by its automatic detection, so a
    // literal angle bracket or ampersand added here would have to be escaped.
    auto* command = new QLabel(QStringLiteral("Select text in any app and send it to <code>hushmark --protect-selection</code>, "
                                              "for example through a keyboard shortcut set in your desktop’s settings."));
    command->setWordWrap(true);
    column->addWidget(section(QStringLiteral("Selected text"),
                              {command, SettingsStyle::secondary(QStringLiteral(
                                            "The command reads the text from standard input. "
                                            "Hushmark opens a review without modifying the original app."))}));

    // The "Updates" section goes here, below the selected-text hint.
    if (updateSection_)
        if (QWidget* updates = updateSection_()) column->addWidget(updates);
    // Has to stay after the optional Updates section, or that section would be pushed to the
    // bottom of the tab.
    column->addStretch(1);
    return page;
}

QWidget* SettingsWindow::buildAbout()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("aboutTab"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    // This stretch and the one added last have equal weight, so they share the spare height and
    // centre the content vertically.
    column->addStretch(1);

    auto* icon = new QLabel;
    icon->setPixmap(Icons::applicationIcon().pixmap(104, 104));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Hushmark"));
    QFont title = name->font();
    // Scales the default font instead of fixing a size, so the title follows the desktop's
    // setting: a 10 point font gives 21 points.
    title.setPointSizeF(title.pointSizeF() * 2.1);
    title.setBold(true);
    name->setFont(title);
    column->addWidget(name, 0, Qt::AlignHCenter);

    const QString version = QApplication::applicationVersion();
    // A version of 1.2 reads "Version 1.2"; when the application sets none, the label reads
    // "Version Development".
    auto* versionLabel = SettingsStyle::secondary(
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("Development") : version), false);
    versionLabel->setObjectName(QStringLiteral("version"));
    column->addWidget(versionLabel, 0, Qt::AlignHCenter);

    auto* summary = new QLabel(QStringLiteral("Local rules and the built-in name tagger check English and German text on this computer."));
    // Wrapping, text and margins must all be set before the height is measured below, since
    // heightForWidth counts the lines and the 8 pixels above and below as they stand at that
    // moment.
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignHCenter);
    summary->setContentsMargins(0, 8, 0, 8);
    // A wrapped label of fixed width gets no height from the layout: give it its own.
    summary->setFixedSize(365, summary->heightForWidth(365));
    column->addWidget(summary, 0, Qt::AlignHCenter);

    // The maker's site is a build setting; without a valid https address there is no link.
    const QUrl site(QStringLiteral(HM_MAKER_URL), QUrl::StrictMode);
    const QString maker = QStringLiteral(HM_MAKER_NAME);
    // Strict parsing alone is not enough: "https:page" parses but names no host. QUrl lowers the
    // case of the scheme, so a plain comparison also accepts an address written with HTTPS.
    if (site.isValid() && site.scheme() == QStringLiteral("https") && !site.host().isEmpty() && !maker.isEmpty()) {
        // Both values are escaped for HTML, so an ampersand in the address becomes &amp; and a
        // quote cannot end the attribute. They go into one arg call, which replaces both markers
        // in a single pass; with chained calls, an encoded "%20" in the address could be taken for
        // a marker.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2 ↗</a>").arg(site.toString(QUrl::FullyEncoded).toHtmlEscaped(), maker.toHtmlEscaped()));
        link->setObjectName(QStringLiteral("makerLink"));
        // Makes the label open the address through the desktop itself, so no linkActivated handler
        // is needed.
        link->setOpenExternalLinks(true);
        // Lets the link be reached and followed from the keyboard as well as with the mouse.
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        column->addWidget(link, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

} // namespace hushmark
