// The signed update feed: an XML list of releases whose last bytes carry an Ed25519
// signature of everything before them. The signature is checked before a single byte
// is parsed; then the newest release newer than the running version is chosen.
//
//   <rss version="2.0"><channel>
//     <item>
//       <title>Hushmark 0.2.0</title><version>0.2.0</version><description>…</description>
//       <enclosure url="https://…/Hushmark-0.2.0.AppImage" length="123"
//                  signature="BASE64" installationType="application"/>
//     </item>
//   </channel></rss>
//   <!-- hm-signature: BASE64 -->
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace hushmark {

struct UpdateItem {
    QString title;
    QString version;
    // Plain text, shown as such.
    QString notes;
    std::optional<QUrl> archive;
    // Declared archive size in bytes; -1 when missing, malformed or above the cap.
    qint64 length = -1;
    // 64 raw bytes; empty when missing or malformed.
    QByteArray signature;
    // "application" when the item names none.
    QString installationType = QStringLiteral("application");
};

namespace UpdateFeed {

// A feed larger than this is not read.
constexpr qint64 maximumBytes = qint64(1) << 20;
// No archive may be larger than this.
constexpr qint64 maximumArchiveBytes = qint64(512) << 20;

// The signed part of a feed when its closing signature verifies with the key.
std::optional<QByteArray> verified(const QByteArray& feed, const QByteArray& publicKey);

// The items of a verified feed; none for malformed XML or any document type declaration.
std::optional<std::vector<UpdateItem>> parse(const QByteArray& xml);

// Negative, zero or positive as version a is older than, equal to or newer than b;
// none when either is not made of dot-separated numbers.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The newest item whose version is newer than the running one; the first of equals.
std::optional<UpdateItem> newest(const std::vector<UpdateItem>& items, const QString& runningVersion);

} // namespace UpdateFeed

} // namespace hushmark
