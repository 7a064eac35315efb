// The updater's own small user interface: the offer of a new version, "up to date", a
// failed check and an installed update. Only checks the user started (or an offer the
// user accepted) reach it with a failure; scheduled checks fail silently.
#pragma once

#include "app/updates/UpdateFeed.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace hushmark {

class UpdateDriver {
public:
    virtual ~UpdateDriver() = default;
    // True when the user wants the update installed now.
    virtual bool offer(const UpdateItem& item, const QString& runningVersion) = 0;
    virtual void upToDate(const QString& runningVersion) = 0;
    virtual void failed(const QString& sentence) = 0;
    // `replacedApplication`: the running AppImage was replaced; otherwise the verified
    // archive was saved at `path`.
    virtual void installed(const QString& path, bool replacedApplication) = 0;

    // Message boxes over the active window; "Show in Folder" goes through `open`.
    static std::shared_ptr<UpdateDriver> dialogs(std::function<void(const QUrl&)> open);
};

} // namespace hushmark
