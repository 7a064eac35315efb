/*
 * Builds the tab's widgets once and from then on only updates, shows and hides them. The
 * constructor lays out a scrolling column and calls buildRow() for each detector, which keeps
 * pointers to that row's controls in rows_. Clicks change no widget directly: they go to the
 * session or the download manager, whose change signals all lead to refresh(). That method works
 * out every row and the error line again from the current state, so rows_ and error_ must be
 * filled before it first runs.
 */
#include "app/models/ModelsTab.h"

#include "app/models/ModelAdvice.h"
#include "app/session/Session.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {
namespace {

const QString kNote = QStringLiteral(
    "Recommendations assume the system and 3\u20135 typical browser tabs. Heavy websites or large scans may need "
    "more memory. Optional models add a second check and can flag harmless text.");
const QString kFooter = QStringLiteral(
    "Downloads come from Hugging Face and are verified before use. Your documents stay on this computer. "
    "Tesseract reads images and scans locally.");
// QProgressBar counts in whole numbers, so the download's fraction is scaled to this range and cut
// off: 0.4567 shows as step 456.
constexpr int kProgressSteps = 1000;

// Joins the control and the choice's raw value with a dot, so the same control has a different
// object name in each row.
QString name(const char* control, DetectorChoice choice)
{
    return QString::fromLatin1(control) + QLatin1Char('.') + rawValue(choice);
}

// The callout font: a little smaller than the body text.
void callout(QLabel* label, QFont::Weight weight = QFont::Normal)
{
    QFont font = label->font();
    // Relative to the label's present size, so call it once per label: 10 pt becomes 9.2 pt, and a
    // second call would shrink it further.
    font.setPointSizeF(font.pointSizeF() * 0.92);
    font.setWeight(weight);
    label->setFont(font);
}

} // namespace

// Keeps a reference to the session, which must therefore outlive the tab.
ModelsTab::ModelsTab(Session& session, std::uint64_t physicalMemory, QWidget* parent)
    : QWidget(parent), session_(session), memory_(physicalMemory)
{
    setObjectName(QStringLiteral("modelsTab"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    auto* header = SettingsStyle::headline(ModelAdvice::memoryHeader(memory_));
    header->setObjectName(QStringLiteral("memory"));
    column->addWidget(header);
    column->addWidget(SettingsStyle::secondary(kNote));
    for (DetectorChoice choice : kAllDetectorChoices) {
        column->addWidget(SettingsStyle::divider());
        column->addWidget(buildRow(choice));
    }
    column->addWidget(SettingsStyle::divider());
    // Starts empty; refresh() fills and shows it when the download manager has an error.
    error_ = SettingsStyle::error(QString());
    error_->setObjectName(QStringLiteral("downloadError"));
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(error_);
    auto* footer = SettingsStyle::secondary(kFooter);
    callout(footer);
    column->addWidget(footer);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    // Lets the content follow the viewport's width, which is why the horizontal scroll bar can be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    ModelDownloads* downloads = session_.downloads();
    connect(&session_, &Session::modelChanged, this, &ModelsTab::refresh);
    // The four signals share one member pointer type, so a single list can hold them. With the tab
    // as receiver, the connections end when it is destroyed.
    for (auto signal : {&ModelDownloads::installingChanged, &ModelDownloads::progressChanged,
                        &ModelDownloads::errorChanged, &ModelDownloads::installedChanged})
        connect(downloads, signal, this, &ModelsTab::refresh);
    // The signals report only later changes, so the first state has to be fetched here.
    refresh();
}

QWidget* ModelsTab::buildRow(DetectorChoice choice)
{
    auto* row = new QWidget;
    row->setObjectName(name("row", choice));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // Pointers not named here start as null and are filled in below, before the struct is copied
    // into rows_.
    Row controls{choice};
    controls.mark = new QLabel;
    controls.mark->setObjectName(name("mark", choice));
    layout->addWidget(controls.mark, 0, Qt::AlignVCenter);
    // Also sets controls.unpinned, so it must run before the download button reads it for its
    // tooltip. The stretch of 1 gives the description the width the controls leave over.
    layout->addWidget(buildDescription(choice, controls), 1);

    controls.progress = new QProgressBar;
    controls.progress->setObjectName(name("progress", choice));
    controls.progress->setRange(0, kProgressSteps);
    controls.progress->setTextVisible(false);
    controls.progress->setFixedWidth(75);
    controls.cancel = new QPushButton(QStringLiteral("Cancel"));
    controls.cancel->setObjectName(name("cancel", choice));
    controls.inUse = SettingsStyle::secondary(QStringLiteral("In use"), false);
    controls.inUse->setObjectName(name("inUse", choice));
    controls.use = new QPushButton(QStringLiteral("Use"));
    controls.use->setObjectName(name("use", choice));
    controls.remove = new QToolButton;
    controls.remove->setObjectName(name("remove", choice));
    controls.remove->setIcon(Icons::icon(QStringLiteral("trash")));
    controls.remove->setText(QStringLiteral("Remove"));
    controls.remove->setAccessibleName(QStringLiteral("Remove"));
    controls.remove->setToolTip(QStringLiteral("Remove download and free disk space"));
    controls.remove->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // "&&" shows one ampersand; a single one would mark a shortcut letter.
    controls.download = new QPushButton(QStringLiteral("Download && Use"));
    controls.download->setObjectName(name("download", choice));
    if (controls.unpinned) controls.download->setToolTip(controls.unpinned->text());
    // Every control goes into the layout, although refresh() shows only some of them; a hidden
    // widget takes no room.
    for (QWidget* control : std::initializer_list<QWidget*>{controls.progress, controls.cancel, controls.inUse,
                                                            controls.use, controls.remove, controls.download})
        layout->addWidget(control, 0, Qt::AlignVCenter);

    ModelDownloads* downloads = session_.downloads();
    connect(controls.cancel, &QPushButton::clicked, downloads, &ModelDownloads::cancel);
    // The choice is captured by value because the click comes long after this call has returned.
    connect(controls.use, &QPushButton::clicked, this, [this, choice] { session_.setModel(choice); });
    // The selection is handed over so the manager can move the session off a model before deleting
    // it.
    connect(controls.remove, &QToolButton::clicked, this,
            [this, choice] { session_.downloads()->remove(choice, session_.modelSelection()); });
    connect(controls.download, &QPushButton::clicked, this,
            [this, choice] { session_.downloads()->install(choice, session_.modelSelection()); });
    // Stores a copy of the pointers only; the widgets belong to the row through its layout. A
    // pointer set after this line would not reach refresh().
    rows_.push_back(controls);
    return row;
}

// The title with size and model card, the memory advice, the summary and, for a model
// this build cannot download, why.
QWidget* ModelsTab::buildDescription(DetectorChoice choice, Row& controls)
{
    auto* description = new QWidget;
    auto* text = new QVBoxLayout(description);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(SettingsStyle::caption(detectorTitle(choice)));
    // The standard detector is not downloaded, so it gets neither a size nor a model card.
    if (choice != DetectorChoice::standard) {
        const ModelCatalog& catalog = session_.downloads()->catalog();
        auto* size = SettingsStyle::secondary(ModelAdvice::downloadSize(catalog.bytes(choice)), false);
        size->setObjectName(name("size", choice));
        titleLine->addWidget(size);
        if (const std::optional<QUrl> card = ModelAdvice::modelCard(catalog, choice)) {
            // The address is percent-encoded and then HTML-escaped because it lands inside a
            // quoted attribute of rich text, where a bare quote would end the link early.
            auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Model card \u2197</a>")
                                        .arg(card->toString(QUrl::FullyEncoded).toHtmlEscaped()));
            link->setObjectName(name("card", choice));
            link->setTextFormat(Qt::RichText);
            link->setOpenExternalLinks(true);
            titleLine->addWidget(link);
        }
    }
    titleLine->addStretch(1);
    text->addLayout(titleLine);

    auto* memory = new QLabel(ModelAdvice::memoryLine(choice, memory_));
    memory->setObjectName(name("memory", choice));
    callout(memory, QFont::Medium);
    if (ModelAdvice::memoryShort(choice, memory_)) {
        // Changes a copy of the palette and sets it on this label alone, so the caution colour
        // stays off the other text.
        QPalette palette = memory->palette();
        palette.setColor(QPalette::WindowText, Palette::caution);
        memory->setPalette(palette);
    }
    text->addWidget(memory);
    text->addWidget(SettingsStyle::secondary(detectorSummary(choice)));
    // Null means the model can be downloaded; buildRow() and refresh() both test for it.
    controls.unpinned = nullptr;
    if (const std::optional<QString> reason =
            ModelAdvice::unpinnedReason(session_.downloads()->catalog(), choice)) {
        controls.unpinned = SettingsStyle::secondary(*reason);
        controls.unpinned->setObjectName(name("unpinned", choice));
        callout(controls.unpinned, QFont::Medium);
        text->addWidget(controls.unpinned);
    }
    return description;
}

// Sets every property on each run instead of tracking what changed, so the signals may arrive in
// any order or repeat.
void ModelsTab::refresh()
{
    const ModelDownloads& downloads = *session_.downloads();
    // One download blocks the use, remove and download controls of all rows; cancel stays enabled.
    const bool busy = downloads.installing().has_value();
    for (const Row& row : rows_) {
        const bool chosen = session_.model() == row.choice;
        row.mark->setPixmap(
            chosen ? Icons::icon(QStringLiteral("checkmark.circle.fill"), Palette::accent).pixmap(22, 22)
                   : Icons::icon(QStringLiteral("circle"), SettingsStyle::secondaryColour(this)).pixmap(22, 22));
        row.mark->setAccessibleName(chosen ? QStringLiteral("Selected") : QString());
        // An empty optional equals no choice, so this is false for every row while nothing
        // downloads.
        const bool downloading = downloads.installing() == row.choice;
        const bool installed = downloads.installed().contains(row.choice);
        row.progress->setVisible(downloading);
        row.progress->setValue(int(downloads.progress() * kProgressSteps));
        row.cancel->setVisible(downloading);
        // Each row is in exactly one of four states: downloading (progress and cancel), in use,
        // ready to use, or not installed. An idle, installed, chosen optional model shows "In use"
        // and the remove button; during its download only progress and cancel remain.
        row.inUse->setVisible(!downloading && installed && chosen);
        row.use->setVisible(!downloading && installed && !chosen);
        row.remove->setVisible(!downloading && installed && row.choice != DetectorChoice::standard);
        row.download->setVisible(!downloading && !installed);
        if (row.unpinned) row.unpinned->setVisible(!downloading && !installed);
        for (QWidget* control : std::initializer_list<QWidget*>{row.inUse, row.use, row.remove})
            control->setEnabled(!busy);
        // A model with an unpinned reason stays disabled even when no download runs.
        row.download->setEnabled(!busy && !row.unpinned);
    }
    error_->setText(downloads.error().value_or(QString()));
    error_->setVisible(downloads.error().has_value());
}

} // namespace hushmark
