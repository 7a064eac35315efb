/*
 * Hosts the settings tabs, takes rule files dropped anywhere on the window and shows the session's
 * settings message as an alert. Drag events are caught by an event filter on the application,
 * sorted by handleDrag() and, for a fitting file, passed to the session's import. An open glossary
 * draft reports through setEditing() and makes the window refuse drops. Session signals drive the
 * rest: a state change enables or disables tabs, and a message change opens, updates or closes the
 * single alert.
 */
#include "app/settings/SettingsWindow.h"

#include "app/models/ModelAdvice.h"
#include "app/models/ModelsTab.h"
#include "app/session/Session.h"
#include "app/settings/AllowlistTab.h"
#include "app/settings/DetectionTab.h"
#include "app/settings/GlossaryTab.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"
#include "app/style/ScreenFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hushmark {
namespace {

// The 3-pixel teal frame around the tabs while a rule file hovers over the window.
class DropFrame final : public QWidget {
public:
    explicit DropFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropFrame"));
        // The frame lies over the tabs and must let clicks through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Palette::accentFor(palette()), 3));
        // The pen is centred on its line, so half of its 3 pixels would fall outside the widget.
        // Moving the edges in by 1.5 puts the whole stroke inside: on a width of 100 it covers 0
        // to 3 and 97 to 100.
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

// Linux fonts run larger than the layout's points, and a small or scaled screen gives
// the window less room than it asks for: a tab that does not fit scrolls.
QWidget* scrolling(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

// The tabs must exist before the two calls at the end, since refreshAvailability() looks pages up
// in tabs_.
SettingsWindow::SettingsWindow(Session& session, SectionFactory updateSection, QWidget* parent)
    : QWidget(parent), session_(session), updateSection_(std::move(updateSection))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Hushmark Settings"));
    setWindowIcon(Icons::applicationIcon());
    setAcceptDrops(true);
    // The window's accent: selections and focus in teal.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Palette::accentFor(tinted));
    setPalette(tinted);

    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(true);
    tabs_->setIconSize(QSize(16, 16));
    auto* glossaryView = new GlossaryTab(session_);
    connect(glossaryView, &GlossaryTab::editingChanged, this, &SettingsWindow::setEditing);
    // The order matters: page() and refreshAvailability() use Tab values as indexes into tabs_, so
    // a page moved here has to move in that enumeration too.
    const struct {
        QWidget* page;
        const char* title;
        const char* symbol;
    } pages[] = {
        {scrolling(glossaryView), "Glossary", "book.closed"},
        {scrolling(new DetectionTab(session_)), "Detection", "viewfinder"},
        {scrolling(buildSecrets()), "Secrets", "key"},
        {scrolling(new AllowlistTab(session_)), "Allowlist", "checkmark.circle"},
        {scrolling(new ModelsTab(session_, ModelAdvice::physicalMemory())), "Models", "cpu"},
        {scrolling(buildGeneral()), "General", "gearshape"},
        {scrolling(buildAbout()), "About", "info.circle"},
    };
    for (const auto& page : pages)
        tabs_->addTab(page.page, Icons::icon(QString::fromLatin1(page.symbol)), QString::fromLatin1(page.title));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    frame_ = new DropFrame(this);
    ScreenFit::fit(this, QSize(770, 520), QSize());
    // Escape (unless the rule editor takes it to cancel its draft) and Ctrl+W close the
    // window, as they close the other windows.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // Line edits and text editors take URL drops as text: watch the drags before any
    // widget of this window sees them.
    qApp->installEventFilter(this);
    connect(&session_, &Session::stateChanged, this, &SettingsWindow::refreshAvailability);
    connect(&session_, &Session::settingsMessageChanged, this, &SettingsWindow::showMessage);
    refreshAvailability();
    showMessage();
}

// Gives the tab's content, not the scroll area that scrolling() wrapped around it.
QWidget* SettingsWindow::page(Tab tab) const
{
    auto* area = qobject_cast<QScrollArea*>(tabs_->widget(tab));
    return area ? area->widget() : tabs_->widget(tab);
}

void SettingsWindow::setEditing(bool editing)
{
    editing_ = editing;
    // A draft that opens during a drag takes the frame away, as the drop would now be refused.
    if (editing_) setTargeted(false);
}

void SettingsWindow::setTargeted(bool targeted)
{
    targeted_ = targeted;
    frame_->setVisible(targeted_);
    if (targeted_) {
        // The geometry is set afresh and the frame raised, so that it covers the tabs' current
        // area.
        frame_->setGeometry(rect());
        frame_->raise();
    }
}

void SettingsWindow::refreshAvailability()
{
    const bool paused = session_.unavailable();
    // Disabling the scroll area disables everything in it. The remaining tabs stay usable while
    // the session is unavailable.
    for (int tab : {glossary, detection, secrets, allowlist}) tabs_->widget(tab)->setEnabled(!paused);
    if (strict_) strict_->setEnabled(!paused && !session_.restoring());
}

std::optional<QUrl> SettingsWindow::ruleFile(const QList<QUrl>& urls)
{
    if (urls.size() != 1) return std::nullopt;
    const QUrl& url = urls.front();
    if (!url.isLocalFile()) return std::nullopt;
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (extension != QStringLiteral("json") && extension != QStringLiteral("hushmark")) return std::nullopt;
    return url;
}

// Returning true ends the event here, and false lets the widget under the pointer have it. Drags
// without URLs are passed on, so dragging plain text into an input keeps working.
bool SettingsWindow::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // One cast serves both cases, because QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls()) return false;
        if (editing_) {
            drag->ignore();
        } else {
            // While hovering, any URL is accepted and shows the frame; ruleFile() decides at the
            // drop.
            drag->acceptProposedAction();
            if (!targeted_) setTargeted(true);
        }
        return true;
    }
    case QEvent::DragLeave:
        // Not consumed, so the widget that saw the drag enter also sees it leave. If the pointer
        // merely moved on to another child, the next enter or move event brings the frame back.
        setTargeted(false);
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) return false;
        setTargeted(false);
        const std::optional<QUrl> url = editing_ ? std::nullopt : ruleFile(drop->mimeData()->urls());
        if (!url) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        session_.importRules(*url, true);
        return true;
    }
    default:
        return false;
    }
}

// Installed on the application, this is called for the events of every object in the program's GUI
// thread, so other event types leave at once. The window() test then drops events from other
// windows, including dialogs opened over this one.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    return handleDrag(event);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Picks up a message that was set while the window was hidden. The zero timer lets the show
    // event finish before an alert opens.
    QTimer::singleShot(0, this, &SettingsWindow::showMessage);
}

void SettingsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frame is in no layout, so nothing else makes it follow the window's size.
    frame_->setGeometry(rect());
}

// Brings the alert in line with the session's message and can be called repeatedly: no message
// closes an open alert, a new one replaces the text of an open alert, and otherwise an alert is
// created. While the window is hidden the message stays in the session, and showEvent() tries
// again.
void SettingsWindow::showMessage()
{
    const std::optional<QString>& message = session_.settingsMessage();
    if (!message) {
        if (alert_) alert_->close();
        return;
    }
    if (alert_) {
        alert_->setText(*message);
        return;
    }
    // The alert opens over this window, so it waits until the window is shown.
    if (!isVisible()) return;
    alert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Hushmark"), *message, QMessageBox::Ok, this);
    alert_->setObjectName(QStringLiteral("settingsAlert"));
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    // However the alert closes, the message is gone.
    connect(alert_, &QMessageBox::finished, this, [this] { session_.setSettingsMessage(std::nullopt); });
    alert_->open();
}

} // namespace hushmark
