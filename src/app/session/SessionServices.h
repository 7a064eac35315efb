// What the session reaches outside itself: time, the clipboard, file panels, delayed
// calls, the user defaults, the protector, the local model, the document reader and
// where models are downloaded from and to.
// The application leaves every member empty and gets the real ones; tests replace
// whichever they need to control.
#pragma once

#include "app/models/DetectorChoice.h"
#include "app/models/ModelDownloads.h"
#include "app/session/Clipboard.h"
#include "app/session/Clock.h"
#include "app/session/Dialogs.h"
#include "app/session/Scheduler.h"
#include "core/engine/Cancellation.h"
#include "core/engine/ModelSpan.h"
#include "core/engine/Preferences.h"
#include "core/engine/Protection.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

// Builds the protector for a preferences value and a detector choice.
using ProtectorFactory = std::function<Protector(const Preferences&, DetectorChoice)>;

// Spans of a local model for a text; throws when the model cannot be loaded or fails.
using ModelDetection = std::function<std::vector<ModelSpan>(std::u16string_view, DetectorChoice)>;

// The text of one document; throws a UserError with the sentence to show, or Cancelled
// once the token is cancelled.
using DocumentRead = std::function<std::u16string(const std::filesystem::path&, const CancellationToken&)>;

struct SessionServices {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Scheduler> scheduler;
    // INI file of the user defaults; empty for the application's QSettings.
    QString userDefaultsFile;
    // Empty: the standard protector over the model detection below.
    ProtectorFactory makeProtector;
    // Empty: the shared model runtime (runs on the worker; it may verify a whole model).
    ModelDetection detectModel;
    // Empty: unloads the shared model runtime (on the worker, never the GUI thread).
    std::function<void()> unloadModel;
    // Empty: the document reader, in its own process beside the application.
    DocumentRead readDocument;
    // The download manager's catalog, Models folder and network; defaults: the built-in
    // catalog, the user's Models folder and the system proxy.
    ModelDownloadOptions downloads;
};

} // namespace hushmark
