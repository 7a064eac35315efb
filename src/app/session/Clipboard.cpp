#include "app/session/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace hushmark {
namespace {

class SystemClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data == nullptr || !data->hasText()) return std::nullopt;
        return data->text();
    }

    bool setText(const QString& text, Sensitivity sensitivity) override
    {
        auto* data = new QMimeData;
        data->setText(text);
        if (sensitivity == Sensitivity::secret)
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(data);
        // QClipboard reports no failure; reading back is the only way to notice a
        // clipboard that refused the write.
        return clipboard->text() == text;
    }
};

} // namespace

std::shared_ptr<Clipboard> Clipboard::system()
{
    return std::make_shared<SystemClipboard>();
}

} // namespace hushmark
