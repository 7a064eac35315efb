/*
 * Builds a fixed page of labels and one button, then shows or hides three of those widgets
 * according to the session's model. The button changes only the session, whose modelChanged signal
 * leads back to refresh, so the page keeps no copy of the choice that could drift from the
 * session's.
 */
#include "app/ModelSettings.h"

#include "app/Session.h"
#include "app/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hushmark {

ModelSettings::ModelSettings(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("modelsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    column->addWidget(SettingsStyle::secondary(QStringLiteral(
        "Downloadable models are not available in this build yet. Hushmark uses the standard detector.")));
    column->addWidget(SettingsStyle::divider());

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(SettingsStyle::caption(QStringLiteral("Standard · Built-in Name Tagger")));
    text->addWidget(SettingsStyle::secondary(
        QStringLiteral("Fast everyday checks in English and German. Uses built-in language tools and local rules.")));
    row->addLayout(text, 1);
    inUse_ = SettingsStyle::secondary(QStringLiteral("In use"), false);
    use_ = new QPushButton(QStringLiteral("Use"));
    use_->setObjectName(QStringLiteral("useStandard"));
    row->addWidget(inUse_);
    row->addWidget(use_);
    column->addLayout(row);
    column->addWidget(SettingsStyle::divider());

    stale_ = SettingsStyle::error(QStringLiteral(
        "The model chosen earlier is not installed, so protection stops with “Model unavailable”. "
        "Choose Use to return to the standard detector."));
    stale_->setObjectName(QStringLiteral("staleModel"));
    column->addWidget(stale_);
    column->addStretch(1);

    connect(use_, &QPushButton::clicked, this, [this] { session_.setModel(DetectorChoice::standard); });
    connect(&session_, &Session::modelChanged, this, &ModelSettings::refresh);
    // The signal reports later changes only, so the first state is set by hand. This has to come
    // after all three widgets exist, because refresh uses their pointers unchecked.
    refresh();
}

void ModelSettings::refresh()
{
    const bool standard = session_.model() == DetectorChoice::standard;
    inUse_->setVisible(standard);
    use_->setVisible(!standard);
    // Three cases: the standard detector shows "In use" alone, another installed model shows the
    // button alone, and another model absent from the installed set shows the button with the
    // error above which it explains itself.
    stale_->setVisible(!standard && !session_.downloads()->installed().contains(session_.model()));
}

} // namespace hushmark
