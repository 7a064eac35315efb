// The grouped form the settings window's small tabs (Secrets, General) are made of:
// the page column, sections with a header and a footer, and switches bound to a value.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QGroupBox;
class QObject;
class QVBoxLayout;
class QWidget;

namespace hushmark::SettingsForm {

// The column of one tab's page, with the tabs' margins and spacing.
QVBoxLayout* column(QWidget* page);

// One section of a grouped form: an optional header, its rows, an optional footer.
QGroupBox* section(const QString& header, std::initializer_list<QWidget*> rows, const QString& footer = {});

// A checkbox that shows a value and writes it back on every toggle; `onChange` is given
// the refresh to call when the value changes elsewhere, which runs under a signal
// blocker so it never writes.
QCheckBox* boundSwitch(const QString& title, QObject* context, const std::function<bool()>& read,
                       const std::function<void(bool)>& write,
                       const std::function<void(const std::function<void()>&)>& onChange);

} // namespace hushmark::SettingsForm
