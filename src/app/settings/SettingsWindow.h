// The settings window: seven tabs over the session's preferences (Glossary, Detection,
// Secrets, Allowlist, Models, General, About). Every control writes the session's
// preferences at once, so there is no Save step; the session saves the settings file
// and rescans. A rule file dropped anywhere on the window is imported, except while a
// glossary rule is being edited; the session's settings messages show in an alert.
// While protection is paused the four tabs that edit the rules are disabled.
#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QMessageBox;
class QMimeData;
class QTabWidget;

namespace hushmark {

class Session;

class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    // The tabs in their order; the index is the tab's position.
    enum Tab { glossary, detection, secrets, allowlist, models, general, about };

    // Builds the "Updates" section of the General tab; empty while this build has no
    // updater, and the section is left out.
    using SectionFactory = std::function<QWidget*()>;

    explicit SettingsWindow(Session& session, SectionFactory updateSection = {}, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    // The content of a tab (each scrolls inside its tab when the window is small).
    QWidget* page(Tab tab) const;
    // True while the Glossary tab's rule editor is open: rule-file drops are refused.
    bool editing() const { return editing_; }
    void setEditing(bool editing);
    // True while a drag the window may take hovers over it (the teal frame shows).
    bool targeted() const { return targeted_; }

    // The rule file a drop of these URLs imports: exactly one local file whose
    // extension, in any case, is "json" or "hushmark"; none otherwise.
    static std::optional<QUrl> ruleFile(const QList<QUrl>& urls);

    // Handles a drag event meant for this window or any widget inside it.
    bool handleDrag(QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSecrets();
    QWidget* buildGeneral();
    QWidget* buildAbout();
    void setTargeted(bool targeted);
    void refreshAvailability();
    void showMessage();

    Session& session_;
    SectionFactory updateSection_;
    QTabWidget* tabs_;
    QWidget* frame_;
    QCheckBox* strict_ = nullptr;
    QPointer<QMessageBox> alert_;
    bool editing_ = false;
    bool targeted_ = false;
};

} // namespace hushmark
