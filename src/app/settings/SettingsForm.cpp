/*
 * Assembles form pages from plain Qt widgets: a page column takes group boxes, and these take rows
 * such as the bound switch. Parentless widgets get their owner when they are added to a layout.
 */
#include "app/settings/SettingsForm.h"

#include "app/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hushmark::SettingsForm {

QGroupBox* section(const QString& header, std::initializer_list<QWidget*> rows, const QString& footer)
{
    auto* box = new QGroupBox(header);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    for (QWidget* row : rows) column->addWidget(row);
    // An empty footer adds no label, which would otherwise leave a gap below the rows.
    if (!footer.isEmpty()) column->addWidget(SettingsStyle::secondary(footer));
    return box;
}

QVBoxLayout* column(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(14);
    return column;
}

// The value lives with the caller; the box reads it through one function and writes it through
// another.
QCheckBox* boundSwitch(const QString& title, QObject* context, const std::function<bool()>& read,
                       const std::function<void(bool)>& write, const std::function<void(const std::function<void()>&)>& onChange)
{
    auto* box = new QCheckBox(title);
    auto refresh = [box, read] {
        const QSignalBlocker block(box);
        box->setChecked(read());
    };
    refresh();
    QObject::connect(box, &QCheckBox::toggled, context, [write](bool on) { write(on); });
    // The refresh holds a bare pointer to the box, so the caller must stop calling it once the box
    // is gone.
    onChange(refresh);
    return box;
}

} // namespace hushmark::SettingsForm
