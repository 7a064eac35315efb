#include "app/style/AppStyle.h"

#include "app/style/Icons.h"

namespace hushmark {

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // The button that a menu bar too narrow for its menus shows.
    if (icon == SP_ToolBarHorizontalExtensionButton) return Icons::icon(QStringLiteral("chevron.right"));
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace hushmark
