// The decisions of the main window that need no widget: the status sentence, the pane
// titles and placeholders, where "Review" starts, what a drop does and which part of
// the input "Mask selection" replaces. Pure functions, so each is tested as a table.
#pragma once

#include "core/engine/ReviewDecision.h"
#include "core/engine/TextRange.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hushmark::WorkspaceDecisions {

// What the status sentence depends on.
struct StatusFacts {
    bool unavailable = false;
    qsizetype inputLength = 0;  // UTF-16 units of the pane being edited
    bool sourceEmpty = true;
    bool restoring = false;
    bool anyVisible = false;    // some decision leaves a match visible
    std::vector<std::u16string> warnings;  // of the shown result
    bool strict = false;
    bool enabledEmpty = false;  // no category is switched on
};
QString status(const StatusFacts& facts);

QString paneTitle(bool input, bool restoring);
// The placeholder of an empty pane.
QString hint(bool input, bool restoring, bool busy);
// "On device  ·  <label> engine  ·  Clears after 15 min idle"
QString engineLine(const QString& detectorLabel);

// The match "Review N" opens: the one already inspected, else the first undecided one,
// else the first.
int reviewStart(std::optional<int> reviewing, const ReviewDecisions& decisions, int matchCount);

struct DropOutcome {
    enum class Kind { refuse, read, batch };
    Kind kind = Kind::refuse;
    QList<QUrl> urls;  // the file to read, or every dropped URL for a batch
};
// isDirectory answers for a local file URL; false when it cannot tell.
DropOutcome drop(const QList<QUrl>& urls, bool reading, bool unavailable, bool restoring,
                 const std::function<bool(const QUrl&)>& isDirectory);

// The range of source that a selection of the input pane replaces with "[MASKED]":
// none when it is empty, outside the text or splits a surrogate pair.
std::optional<TextRange> maskRange(const QString& source, TextRange selection);
inline constexpr char16_t kMaskText[] = u"[MASKED]";

// The letter "Try example" puts into the input.
QString sampleText();

} // namespace hushmark::WorkspaceDecisions
