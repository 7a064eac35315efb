// The About tab, which the settings window draws itself: the icon, name, version and
// summary, and the maker's link when the build names one.
#include "app/settings/SettingsWindow.h"

#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"

#include <QApplication>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#ifndef HM_MAKER_NAME
#define HM_MAKER_NAME ""
#endif
#ifndef HM_MAKER_URL
#define HM_MAKER_URL ""
#endif

namespace hushmark {

QWidget* SettingsWindow::buildAbout()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("aboutTab"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);

    auto* icon = new QLabel;
    icon->setPixmap(Icons::applicationIcon().pixmap(104, 104));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Hushmark"));
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 2.1);
    title.setBold(true);
    name->setFont(title);
    column->addWidget(name, 0, Qt::AlignHCenter);

    const QString version = QApplication::applicationVersion();
    auto* versionLabel = SettingsStyle::secondary(
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("Development") : version), false);
    versionLabel->setObjectName(QStringLiteral("version"));
    column->addWidget(versionLabel, 0, Qt::AlignHCenter);

    auto* summary = new QLabel(QStringLiteral("Local rules and the built-in name tagger check English and German text on this computer."));
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignHCenter);
    summary->setContentsMargins(0, 8, 0, 8);
    // A wrapped label of fixed width gets no height from the layout: give it its own.
    summary->setFixedSize(365, summary->heightForWidth(365));
    column->addWidget(summary, 0, Qt::AlignHCenter);

    // The maker's site is a build setting; without a valid https address there is no link.
    const QUrl site(QStringLiteral(HM_MAKER_URL), QUrl::StrictMode);
    const QString maker = QStringLiteral(HM_MAKER_NAME);
    if (site.isValid() && site.scheme() == QStringLiteral("https") && !site.host().isEmpty() && !maker.isEmpty()) {
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2 ↗</a>").arg(site.toString(QUrl::FullyEncoded).toHtmlEscaped(), maker.toHtmlEscaped()));
        link->setObjectName(QStringLiteral("makerLink"));
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        column->addWidget(link, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

} // namespace hushmark
