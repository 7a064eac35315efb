// The main window's content: the header with the document, paste, mode, copy, export
// and clear controls; the input and output panes side by side or stacked; the match
// inspector while a match is reviewed; the footer with the settings link, the engine
// line, the status sentence and the main copy button. It owns no protection logic:
// every control reads or calls the session, and drops are decided here.
#pragma once

#include "app/session/Session.h"
#include "core/engine/TextRange.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QFrame;
class QLabel;
class QMessageBox;
class QShortcut;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace hushmark {

class MatchInspector;
class TextPane;

class Workspace final : public QWidget {
    Q_OBJECT
public:
    explicit Workspace(Session& session, QWidget* parent = nullptr);

    // Opens the settings window (the "Settings" link).
    void setSettingsAction(std::function<void()> action) { openSettings_ = std::move(action); }
    // Shows the batch export sheet for a request; closing it must set Session::batch
    // back to none. Without one, a request is dropped at once.
    void setBatchSheet(std::function<void(const Session::BatchRequest&)> show) { showBatch_ = std::move(show); }

    // Forgets the view state (selection, drop frame, panes), as when the window closes.
    void resetViewState();

    // The Clear command (header button, menu entry, Escape while a document is read):
    // clears the session and leaves the input ready for the next text.
    void clearAll();

    TextPane* inputPane() const { return input_; }
    TextPane* outputPane() const { return output_; }
    MatchInspector* inspector() const { return inspector_; }
    TextRange selection() const { return selection_; }

    // Replaces the selected input text with "[MASKED]".
    void mask();

    // Gives the input pane the keyboard focus (the window opened, or was cleared).
    void focusInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPaneArea();
    QWidget* buildPaneColumn(bool input);
    QWidget* buildFooter();
    void restyle();
    void refresh();
    void refreshIssue();
    void refreshBatch();
    void modeChanged();
    void inspect(int index);
    void review();
    bool handleDrop(QEvent* event);
    void placeOverlays();

    Session& session_;
    TextRange selection_;
    bool targeted_ = false;
    bool restyling_ = false;
    std::function<void()> openSettings_;
    std::function<void(const Session::BatchRequest&)> showBatch_;
    std::optional<QUuid> shownBatch_;

    QWidget* content_;
    QToolButton* open_;
    QToolButton* paste_;
    QButtonGroup* mode_;
    QWidget* modeControl_;
    QToolButton* copy_;
    QToolButton* export_;
    QToolButton* clear_;
    QWidget* paneArea_;
    QBoxLayout* paneLayout_;
    QWidget* separator_;
    QWidget* dropFrame_;
    QLabel* inputTitle_;
    QLabel* outputTitle_;
    QPushButton* maskSelection_;
    QPushButton* tryExample_;
    QProgressBar* checking_;
    QPushButton* review_;
    TextPane* input_;
    TextPane* output_;
    MatchInspector* inspector_;
    QWidget* inspectorDivider_;
    QLabel* engine_;
    QLabel* status_;
    QPushButton* copyText_;
    QWidget* readingOverlay_;
    QShortcut* stopReading_;  // Escape on the overlay: clears, which ends the read
    QMessageBox* issueBox_ = nullptr;
    QTimer expiry_;
};

} // namespace hushmark
