/*
 * Builds the switches and the count label once, then keeps them in step with the session's
 * preferences. Flipping a switch writes a changed copy of the preferences to the session, and the
 * session's change signal leads back to refresh(), which sets the switches and the label from the
 * stored set. The session therefore holds the state, and the widgets only show it.
 */
#include "app/settings/DetectionTab.h"

#include "app/session/Session.h"
#include "app/settings/CustomFormats.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"
#include "app/window/CategoryDisplay.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hushmark {

DetectionTab::DetectionTab(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("detectionTab"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(SettingsStyle::headline(QStringLiteral("Automatic Detection")));
    header->addStretch(1);
    count_ = SettingsStyle::secondary({}, false);
    count_->setObjectName(QStringLiteral("enabledCount"));
    header->addWidget(count_, 0, Qt::AlignBaseline);
    stack->addLayout(header);

    // The two lists must name a category for it to get a switch. They hold six each and leave out
    // secret, which matches the total that count() shows.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(30);
    columns->addWidget(column({Category::person, Category::email, Category::phone, Category::address, Category::url, Category::ip}), 1,
                       Qt::AlignTop);
    columns->addWidget(column({Category::iban, Category::card, Category::identifier, Category::date, Category::organization,
                               Category::amount}),
                       1, Qt::AlignTop);
    stack->addLayout(columns);
    stack->addWidget(SettingsStyle::secondary(QStringLiteral("Enabled glossary rules apply in addition to automatic detection.")));
    stack->addWidget(SettingsStyle::divider());
    stack->addWidget(new CustomFormats(session_, Category::identifier));
    stack->addStretch(1);

    connect(&session_, &Session::preferencesChanged, this, &DetectionTab::refresh);
    // The first fill comes last because it needs count_ and the switches_ map that column()
    // filled.
    refresh();
}

QWidget* DetectionTab::column(std::initializer_list<Category> categories)
{
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Counts the rows so that dividers stand only between them: with six categories, i reaches 6
    // after the last row and no divider follows it.
    size_t i = 0;
    for (Category category : categories) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        auto* icon = new QLabel;
        icon->setPixmap(Icons::icon(CategoryDisplay::symbol(category), SettingsStyle::secondaryColour()).pixmap(16, 16));
        icon->setFixedWidth(20);
        auto* title = new QLabel(CategoryDisplay::settingsTitle(category));
        auto* toggle = new QCheckBox;
        toggle->setAccessibleName(title->text());
        title->setBuddy(toggle);
        line->addWidget(icon);
        line->addWidget(title);
        line->addStretch(1);
        line->addSpacing(6);
        line->addWidget(toggle);
        switches_[category] = toggle;
        // The category is captured by value, because the loop variable is gone by the time the
        // user flips the switch.
        connect(toggle, &QCheckBox::toggled, this, [this, category](bool on) {
            // Works on a copy of the whole preferences, so the other settings are written back
            // unchanged.
            Preferences next = session_.preferences();
            if (on) next.enabled.insert(category);
            else next.enabled.erase(category);
            session_.setPreferences(next);
        });
        rows->addWidget(row);
        if (++i < categories.size()) rows->addWidget(SettingsStyle::divider());
    }
    return box;
}

// Secret is taken out of a copy of the set and out of the total. With person, email and secret
// enabled, the text reads "2 of 12 enabled".
QString DetectionTab::count() const
{
    CategorySet enabled = session_.preferences().enabled;
    enabled.erase(Category::secret);
    return QStringLiteral("%1 of %2 enabled").arg(enabled.size()).arg(kAllCategories.size() - 1);
}

void DetectionTab::refresh()
{
    const CategorySet& enabled = session_.preferences().enabled;
    for (const auto& [category, toggle] : switches_) {
        // Without the blocker, setChecked() would emit toggled for a changed switch, and its
        // handler would write the preferences again in the middle of this loop.
        const QSignalBlocker block(toggle);
        toggle->setChecked(enabled.contains(category));
    }
    count_->setText(count());
}

} // namespace hushmark
