// The application's style: the platform's own, except for the standard icons that the
// main window's menu bar asks for while it is built. Qt's would be read from image files,
// which loads every image-format plugin before the window can appear; these come from
// the bundled symbols, drawn when first shown.
#pragma once

#include <QProxyStyle>

namespace hushmark {

class AppStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace hushmark
