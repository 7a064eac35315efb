/*
 * Shows a batch export as a fixed-size dialog: a destination, a drop zone that doubles as the file
 * list, a status line and the buttons. BatchState holds the sources, rows, destination and
 * progress; the widgets only send it requests. Its changed signal and the session's stateChanged
 * both lead to refresh, which redraws everything from the current state. Files arrive through the
 * constructor, the panels or a drop, and all three ways end in BatchState's add. While a run is
 * going, the inputs are disabled and closing the sheet is refused.
 */
#include "app/batch/BatchSheet.h"

#include "app/models/DetectorChoice.h"
#include "app/session/Dialogs.h"
#include "app/session/Session.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {
namespace {

const QString kStandingNote = QStringLiteral(
    "PDFs are flattened. Images use whole-line masks. Word keeps basic body formatting and tables but can omit "
    "embedded content and change pagination. Originals stay intact.");

QString secondaryStyle()
{
    return QStringLiteral("color: palette(placeholder-text);");
}

// One line of text, shortened in the middle to the width it gets; text() stays whole.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // A plain label asks for the width of its whole text, so a long path would push its neighbours
    // aside. A minimum of 20 pixels lets the layout squeeze it instead.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        // The text is shortened anew at each paint, so a change of width needs no further
        // handling.
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

// At most two lines of wrapped text.
void limitToTwoLines(QLabel* label)
{
    label->setWordWrap(true);
    // Measured with the font the label has now, so set another font before this call. A line
    // spacing of 16 pixels gives a maximum height of 34.
    label->setMaximumHeight(2 * label->fontMetrics().lineSpacing() + 2);
}

QPushButton* button(const QString& title)
{
    auto* b = new QPushButton(title);
    // Push buttons in a dialog are auto-default and would take over the Return key when focused.
    // With that off, the button set as default keeps it.
    b->setAutoDefault(false);
    return b;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* iconLabel(const QString& symbol, int size, QColor tint = {})
{
    auto* label = new QLabel;
    label->setPixmap(Icons::icon(symbol, tint).pixmap(size, size));
    label->setAccessibleName(QString());
    return label;
}

QString shownPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
}

QString lastComponent(const QUrl& url)
{
    // Trailing slashes are cut because QFileInfo finds no file name after one: "/a/b/" gives "b".
    // A lone "/" is kept and gives an empty name, as does a URL that is not a local file.
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return QFileInfo(path).fileName();
}

// The item's label: its symbol and last path component, the full path as help text.
QWidget* fileName(const QUrl& url)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconLabel(BatchSheet::symbol(url), 16));
    auto* name = new ElidedLabel(lastComponent(url));
    name->setObjectName(QStringLiteral("fileName"));
    row->addWidget(name, 1);
    box->setToolTip(shownPath(url));
    return box;
}

} // namespace

// A trailing slash decides without a look at the disk; otherwise the file system is asked, so a
// path that does not exist counts as a document.
QString BatchSheet::symbol(const QUrl& url)
{
    const QString path = url.toLocalFile();
    return path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir() ? QStringLiteral("folder")
                                                                       : QStringLiteral("doc");
}

BatchSheet::BatchSheet(Session& session, const QList<QUrl>& initialURLs, BatchState::Work work, QWidget* parent)
    : QDialog(parent), session_(session), batch_(std::make_unique<BatchState>(std::move(work)))
{
    setObjectName(QStringLiteral("batchSheet"));
    setWindowTitle(QStringLiteral("Export Protected Files"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(710, 525);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(divider());
    stack->addWidget(buildContent(), 1);
    stack->addWidget(divider());
    stack->addWidget(buildFooter());

    // Connected only after the build functions have run, because refresh uses the widgets they
    // create without checking them.
    connect(batch_.get(), &BatchState::changed, this, &BatchSheet::refresh);
    connect(&session_, &Session::stateChanged, this, &BatchSheet::refresh);
    // Gives the drop zone its first style sheet; refresh sets one only during a run.
    setDropping(false);
    batch_->add(initialURLs);
    // Fills the labels and button states even if adding the initial URLs signalled no change, for
    // instance because the list was empty.
    refresh();
}

BatchSheet::~BatchSheet()
{
    // The state outlives the widgets' owner for a moment; it must not redraw them then.
    disconnect(batch_.get(), nullptr, this, nullptr);
    // Comes after the disconnect, so a change signalled by the cancelling no longer reaches
    // refresh.
    batch_->cancel();
}

QWidget* BatchSheet::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 22, 22, 22);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* title = new QLabel(QStringLiteral("Export Protected Files"));
    QFont font = title->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAccessibleDescription(QStringLiteral("heading"));
    // Left empty here, like the destination path and the status line; refresh supplies the text.
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setStyleSheet(secondaryStyle());
    titles->addWidget(title);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch(1);

    // The file panels choose either files or one folder, so the button offers both.
    addSources_ = button(QStringLiteral("Add Files or Folders…"));
    addSources_->setObjectName(QStringLiteral("addSources"));
    auto* menu = new QMenu(addSources_);
    menu->addAction(QStringLiteral("Files…"), this, &BatchSheet::pickFiles)->setObjectName(QStringLiteral("addFiles"));
    menu->addAction(QStringLiteral("Folder…"), this, &BatchSheet::pickFolder)->setObjectName(QStringLiteral("addFolder"));
    // With a menu attached, a click opens the menu, so the button needs no clicked handler of its
    // own.
    addSources_->setMenu(menu);
    row->addWidget(addSources_, 0, Qt::AlignTop);
    return header;
}

// Stacks the destination row, the drop zone and the status area. The zone gets the stretch, so it
// takes the height the other two leave over.
QWidget* BatchSheet::buildContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* destination = new QHBoxLayout;
    destination->setSpacing(12);
    destination->addWidget(iconLabel(QStringLiteral("folder"), 22, palette().color(QPalette::PlaceholderText)));
    auto* where = new QVBoxLayout;
    where->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Save protected copies to"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    destinationPath_ = new ElidedLabel;
    destinationPath_->setObjectName(QStringLiteral("destinationPath"));
    destinationPath_->setStyleSheet(secondaryStyle());
    where->addWidget(heading);
    where->addWidget(destinationPath_);
    destination->addLayout(where, 1);
    chooseFolder_ = button(QStringLiteral("Choose Folder…"));
    chooseFolder_->setObjectName(QStringLiteral("chooseFolder"));
    connect(chooseFolder_, &QPushButton::clicked, this, &BatchSheet::pickDestination);
    destination->addWidget(chooseFolder_);
    column->addLayout(destination);

    dropZone_ = new QFrame;
    dropZone_->setObjectName(QStringLiteral("dropZone"));
    dropZone_->setAcceptDrops(true);
    // The frame accepts the drops, but this dialog handles them: the filter passes its events to
    // handleDrag, which saves a subclass of QFrame.
    dropZone_->installEventFilter(this);
    auto* zone = new QVBoxLayout(dropZone_);
    zone->setContentsMargins(1, 1, 1, 1);
    zoneContent_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* hint = new QVBoxLayout(empty);
    hint->setSpacing(8);
    hint->addStretch(1);
    hint->addWidget(iconLabel(QStringLiteral("tray.and.arrow.down"), 32, palette().color(QPalette::PlaceholderText)),
                    0, Qt::AlignHCenter);
    auto* dropHere = new QLabel(QStringLiteral("Drop files or folders here"));
    dropHere->setFont(bold);
    hint->addWidget(dropHere, 0, Qt::AlignHCenter);
    auto* kinds = new QLabel(QStringLiteral("Word, PDF, images and text"));
    kinds->setStyleSheet(secondaryStyle());
    hint->addWidget(kinds, 0, Qt::AlignHCenter);
    hint->addStretch(1);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    // Lets the zone's own background, and with it the drop highlight, show through the list.
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // The order matters: refreshList picks page 0 for the hint and page 1 for the list by index.
    zoneContent_->addWidget(empty);
    zoneContent_->addWidget(list_);
    zone->addWidget(zoneContent_);
    column->addWidget(dropZone_, 1);

    auto* statusArea = new QVBoxLayout;
    statusArea->setSpacing(8);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setStyleSheet(secondaryStyle());
    limitToTwoLines(status_);
    statusArea->addWidget(progress_);
    statusArea->addWidget(status_);
    column->addLayout(statusArea);
    return content;
}

QWidget* BatchSheet::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 12, 22, 12);
    clear_ = button(QStringLiteral("Clear"));
    cancel_ = button(QStringLiteral("Cancel Export"));
    done_ = button(QStringLiteral("Done"));
    export_ = button(QStringLiteral("Export"));
    export_->setDefault(true);
    clear_->setObjectName(QStringLiteral("clear"));
    cancel_->setObjectName(QStringLiteral("cancelExport"));
    done_->setObjectName(QStringLiteral("done"));
    export_->setObjectName(QStringLiteral("export"));
    row->addWidget(clear_);
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(done_);
    row->addWidget(export_);
    // Clear and Cancel go straight to the state, whose changed signal then brings the buttons up
    // to date. With the state as receiver, these connections end when it is destroyed, which
    // happens before the buttons are deleted.
    connect(clear_, &QPushButton::clicked, batch_.get(), &BatchState::clear);
    connect(cancel_, &QPushButton::clicked, batch_.get(), &BatchState::cancel);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(export_, &QPushButton::clicked, this, [this] {
        // Taken now: later changes of the preferences or the detector leave this run alone.
        if (export_->isEnabled()) batch_->run(session_.makeProtector());
    });
    return footer;
}

// Sets each changing widget from the batch and the session rather than tracking what changed, so
// it can be called at any time once the widgets exist. It must not alter the batch, since a change
// signalled from here would call it again.
void BatchSheet::refresh()
{
    const BatchState& b = *batch_;
    const bool running = b.running();
    subtitle_->setText(QStringLiteral("Uses ") + title(session_.model())
                       + (session_.preferences().strict ? QStringLiteral(" · Strict") : QString())
                       + QStringLiteral(". Review every copy before sharing."));
    addSources_->setEnabled(!running);
    chooseFolder_->setEnabled(!running);
    destinationPath_->setText(b.destination() ? shownPath(*b.destination())
                                              : QStringLiteral("Choose a destination folder"));
    destinationPath_->setToolTip(b.destination() ? shownPath(*b.destination()) : QString());
    // A run can begin while something is being dragged over the zone; the highlight would then
    // promise a drop that handleDrag refuses.
    if (running) setDropping(false);

    progress_->setVisible(running);
    if (b.rows().isEmpty()) {
        // A range of 0 to 0 makes the bar show activity without an amount. The bar is visible only
        // during a run, so this is the time before the first rows exist. Later, 5 finished rows
        // out of 12 show as 5 in a range of 0 to 12.
        progress_->setRange(0, 0);
        progress_->setAccessibleName(QStringLiteral("Finding files"));
    } else {
        progress_->setRange(0, int(b.rows().size()));
        progress_->setValue(b.finishedCount());
        progress_->setAccessibleName(QStringLiteral("Export progress"));
    }
    status_->setText(b.message().value_or(kStandingNote));

    clear_->setVisible(!b.sources().isEmpty());
    clear_->setEnabled(!running);
    cancel_->setVisible(running);
    // Cancelling is a request, and the run may go on for a while. Until it ends the button stays
    // visible but disabled, so the request isn't repeated.
    cancel_->setText(b.cancelRequested() ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel Export"));
    cancel_->setEnabled(!b.cancelRequested());
    done_->setVisible(!running);
    export_->setVisible(!running);
    // Needs at least one source, a destination and an available detector. A run needs no test
    // here, because the button is hidden for its duration. The click handler asks isEnabled, so
    // this line is the one place that holds the conditions.
    export_->setEnabled(!b.sources().isEmpty() && b.destination() && !session_.unavailable());
    refreshList();
}

// Shows one of three things: the hint when there is nothing, the export rows with their status as
// soon as there are any, or else the chosen sources with a button to remove each. Rows win over
// sources, so no source can be removed from the list while rows are shown.
void BatchSheet::refreshList()
{
    const BatchState& b = *batch_;
    zoneContent_->setCurrentIndex(b.rows().isEmpty() && b.sources().isEmpty() ? 0 : 1);
    // Deletes the items together with the widgets set on them, so no pointer to a line may be kept
    // across a refresh.
    list_->clear();
    auto addLine = [this](QWidget* line) {
        auto* item = new QListWidgetItem(list_);
        // The list does not size an item by its widget; without the hint the line would be
        // squeezed into the height of an empty text item.
        item->setSizeHint(line->sizeHint());
        list_->setItemWidget(item, line);
    };
    if (!b.rows().isEmpty()) {
        for (const BatchState::Row& r : b.rows()) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("rowLine"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(8, 4, 8, 4);
            row->setSpacing(12);
            // The name and the status share the width in a ratio of 1 to 2, which leaves more room
            // for a failure message; a long name is shortened in the middle.
            row->addWidget(fileName(r.source), 1);
            row->addSpacing(4);
            auto* status = new QLabel(r.status);
            status->setObjectName(QStringLiteral("rowStatus"));
            status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            limitToTwoLines(status);
            status->setStyleSheet(r.failed ? QStringLiteral("color: %1;").arg(Palette::css(Palette::problem)) : secondaryStyle());
            status->setProperty("failed", r.failed);
            row->addWidget(status, 2);
            addLine(line);
        }
        return;
    }
    for (const QUrl& source : b.sources()) {
        // The lambda below keeps its own copy of the URL, because the list being iterated may have
        // changed by the time the button is clicked.
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("sourceLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(8, 3, 8, 3);
        row->addWidget(fileName(source), 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeSource"));
        remove->setIcon(Icons::icon(QStringLiteral("xmark.circle")));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove ") + lastComponent(source) + QStringLiteral(" from this batch"));
        remove->setEnabled(!b.running());
        // Queued: the list is rebuilt, and this button deleted, by the removal.
        connect(remove, &QToolButton::clicked, batch_.get(), [this, source] { batch_->remove(source); },
                Qt::QueuedConnection);
        row->addWidget(remove);
        addLine(line);
    }
}

void BatchSheet::pickFiles()
{
    batch_->add(session_.dialogs()->chooseBatchFiles());
}

void BatchSheet::pickFolder()
{
    // Without a chosen folder the sources stay as they are.
    if (const std::optional<QUrl> folder = session_.dialogs()->chooseBatchFolder()) batch_->add({*folder});
}

void BatchSheet::pickDestination()
{
    // Without a chosen folder the earlier destination stays in force.
    if (const std::optional<QUrl> folder = session_.dialogs()->chooseBatchDestination()) batch_->setDestination(folder);
}

// Escape ends up here. During a run it asks for cancellation and leaves the sheet open, so the
// outcome can still be read; once the run has ended, the next Escape closes the sheet. Done is not
// affected, as it calls accept and is hidden during a run.
void BatchSheet::reject()
{
    if (batch_->running()) {
        batch_->cancel();
        return;
    }
    QDialog::reject();
}

void BatchSheet::closeEvent(QCloseEvent* event)
{
    // A run in progress keeps the sheet; Cancel Export ends it first.
    if (batch_->running()) {
        // Stopped before QDialog's own handler, which would call reject and so cancel the run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool BatchSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A handled event stops here and never reaches the frame; everything else takes the usual
    // path, including events of other watched objects.
    if (watched == dropZone_ && handleDrag(event)) return true;
    return QDialog::eventFilter(watched, event);
}

bool BatchSheet::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool acceptable = !batch_->running() && drag->mimeData()->hasUrls();
        setDropping(acceptable);
        if (acceptable)
            drag->acceptProposedAction();
        else
            drag->ignore();
        // A refused drag is handled too: ignoring the event is the answer to it.
        return true;
    }
    case QEvent::DragLeave:
        setDropping(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop is not followed by a DragLeave, so the highlight has to be cleared here, also
        // when the drop is refused below.
        setDropping(false);
        const QList<QUrl> urls = drop->mimeData()->urls();
        // Tested again instead of relying on the last DragMove, since a run may have started in
        // between.
        if (batch_->running() || urls.isEmpty()) {
            drop->ignore();
            return true;
        }
        batch_->add(urls);
        drop->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

void BatchSheet::setDropping(bool dropping)
{
    dropping_ = dropping;
    dropZone_->setProperty("dropping", dropping);
    // The #dropZone selector keeps the rounded background to the frame itself; a bare rule would
    // be passed on to the labels and the list inside. The highlight is a light tint, with an alpha
    // of 26 out of 255, or about a tenth.
    dropZone_->setStyleSheet(
        dropping ? QStringLiteral("#dropZone { border-radius: 9px; background: rgba(48, 176, 199, 26); }")
                 : QStringLiteral("#dropZone { border-radius: 9px; background: palette(base); }"));
}

} // namespace hushmark
