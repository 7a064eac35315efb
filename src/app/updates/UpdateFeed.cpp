/*
 * Turns the bytes of an update feed into the one item worth offering. verified() checks the
 * signature in the feed's last comment and returns just the bytes it covers; parse() collects the
 * items from such bytes with Expat; newest() picks the highest version above the running one. The
 * steps are separate functions, so a caller must pass the result of verified(), not the raw feed,
 * to parse(). Malformed input yields no value, or an unset or invalid field in the item.
 */
#include "app/updates/UpdateFeed.h"

#include "app/updates/Ed25519.h"
#include "core/files/XmlParser.h"

#include <memory>

namespace hushmark::UpdateFeed {

namespace {

constexpr char signatureOpening[] = "<!-- hm-signature: ";
constexpr char signatureClosing[] = " -->";

// Returns an empty array on any failure, including a wrong length or a spelling that does not
// encode back to the same text. Ed25519::verify() refuses an empty signature by its size.
QByteArray strictBase64(const QByteArray& text, qsizetype bytes)
{
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != bytes || decoded.decoded.toBase64() != text) return {};
    return decoded.decoded;
}

// Accepts digits only, so signs and spaces give -1, as do zero and lengths above the maximum.
// Twelve digits at most always fit a qint64, so the conversion cannot overflow.
qint64 archiveLength(const QString& text)
{
    if (text.isEmpty() || text.size() > 12) return -1;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return -1;
    const qint64 length = text.toLongLong();
    return length > 0 && length <= maximumArchiveBytes ? length : -1;
}

// Splits "1.10.2" into 1, 10 and 2. Empty parts ("1..2") and anything but digits ("1.2-beta") make
// the whole version invalid. Nine digits reach 999999999 at most, which fits a quint32.
std::optional<std::vector<quint32>> versionParts(const QString& version)
{
    if (version.isEmpty()) return std::nullopt;
    std::vector<quint32> parts;
    for (const QString& part : version.split(u'.')) {
        if (part.isEmpty() || part.size() > 9) return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9') return std::nullopt;
        parts.push_back(part.toUInt());
    }
    return parts;
}

// Collects the items; the text of title, version and description directly inside one.
class FeedCollector {
public:
    explicit FeedCollector(XML_Parser parser) : parser_(parser) {}

    void start(std::string_view name, const XML_Char** attributes)
    {
        ++depth_;
        if (name == "item" && !item_) {
            item_ = UpdateItem{};
            // The depth is remembered so that only direct children of the item are read as its
            // fields; a title outside an item is ignored.
            itemDepth_ = depth_;
        } else if (item_ && depth_ == itemDepth_ + 1) {
            field_ = name == "title" ? &item_->title
                   : name == "version" ? &item_->version
                   : name == "description" ? &item_->notes : nullptr;
            if (name == "enclosure") enclosure(attributes);
        }
    }

    void end()
    {
        if (item_ && depth_ == itemDepth_) {
            items.push_back(std::move(*item_));
            item_.reset();
        }
        // field_ points into item_, so it must not survive the item's end, where that object is
        // destroyed.
        field_ = nullptr;
        --depth_;
    }

    void characters(std::string_view text)
    {
        // Appended, because Expat may deliver the text of one element in several pieces.
        if (field_) *field_ += QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    // Aborts for good: XML_Parse() then reports an error, and parse() returns none.
    void refuse() { XML_StopParser(parser_, XML_FALSE); }

    std::vector<UpdateItem> items;

private:
    void enclosure(const XML_Char** attributes)
    {
        // Expat passes names and values alternately, ended by a null pointer.
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            const std::string_view key = attributes[i];
            const QString value = QString::fromUtf8(attributes[i + 1]);
            if (key == "url") {
                const QUrl url(value, QUrl::StrictMode);
                // An invalid address leaves the item without an archive; the item itself stays in
                // the list.
                item_->archive = url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
            } else if (key == "length") {
                item_->length = archiveLength(value);
            } else if (key == "signature") {
                // Characters outside Latin-1 become "?", which is not a base64 character, so the
                // strict decoding refuses them.
                item_->signature = strictBase64(value.toLatin1(), Ed25519::signatureBytes);
            } else if (key == "installationType") {
                item_->installationType = value;
            }
        }
    }

    XML_Parser parser_;
    int depth_ = 0;
    int itemDepth_ = 0;
    std::optional<UpdateItem> item_;
    QString* field_ = nullptr;
};

} // namespace

std::optional<QByteArray> verified(const QByteArray& feed, const QByteArray& publicKey)
{
    if (feed.size() > maximumBytes) return std::nullopt;
    QByteArray trailer = feed;
    // Only the copy's end is trimmed, so positions found in it hold for `feed` as well.
    while (!trailer.isEmpty() && (trailer.back() == '\n' || trailer.back() == '\r' || trailer.back() == ' '))
        trailer.chop(1);
    // The last opening counts; an earlier comment of the same form belongs to the signed message.
    const qsizetype opening = trailer.lastIndexOf(signatureOpening);
    if (opening < 0 || !trailer.endsWith(signatureClosing)) return std::nullopt;
    const qsizetype textStart = opening + qsizetype(sizeof signatureOpening - 1);
    const qsizetype textEnd = trailer.size() - qsizetype(sizeof signatureClosing - 1);
    // Opening and closing can share a space: "<!-- hm-signature: -->" has its text start at 19 and
    // its end at 18, and is refused here.
    if (textEnd < textStart) return std::nullopt;
    const QByteArray signature = strictBase64(trailer.mid(textStart, textEnd - textStart), Ed25519::signatureBytes);
    // The message is every byte before the comment, including a line break in front of it, so
    // changing even white space there breaks the signature.
    const QByteArray message = feed.left(opening);
    if (!Ed25519::verify(publicKey, message, signature)) return std::nullopt;
    return message;
}

std::optional<std::vector<UpdateItem>> parse(const QByteArray& xml)
{
    const Xml::Parser parser = Xml::makeParser();
    if (!parser) return std::nullopt;
    XML_Parser p = parser.get();
    FeedCollector collector(p);
    // A feed has no use for a document type, and without one no entity can be declared.
    Xml::attach(p, collector, Xml::DocumentType::refused);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<FeedCollector*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char*) { static_cast<FeedCollector*>(data)->end(); });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* s, int length) {
        static_cast<FeedCollector*>(data)->characters(std::string_view(s, std::size_t(length)));
    });
    // XML_TRUE marks the text as complete, so a truncated feed is an error. Items collected before
    // an error are dropped with the collector.
    if (XML_Parse(p, xml.constData(), int(xml.size()), XML_TRUE) != XML_STATUS_OK) return std::nullopt;
    return std::move(collector.items);
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right) return std::nullopt;
    const std::size_t n = std::max(left->size(), right->size());
    for (std::size_t i = 0; i < n; ++i) {
        // Missing parts count as 0, so "1.2" equals "1.2.0". Parts compare as numbers, so "1.10"
        // is newer than "1.9".
        const quint32 x = i < left->size() ? (*left)[i] : 0;
        const quint32 y = i < right->size() ? (*right)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateItem> newest(const std::vector<UpdateItem>& items, const QString& runningVersion)
{
    const UpdateItem* best = nullptr;
    for (const UpdateItem& item : items) {
        const auto newer = compareVersions(item.version.trimmed(), runningVersion);
        // Skips items with an invalid version as well as those no newer than the running one; an
        // invalid running version therefore leaves nothing to offer.
        if (!newer || *newer <= 0) continue;
        // Strictly greater, so the first of two equal versions wins. With 1.4 running, the items
        // 1.3, 1.5 and 1.10 yield 1.10.
        if (!best || compareVersions(item.version.trimmed(), best->version.trimmed()).value_or(0) > 0) best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

} // namespace hushmark::UpdateFeed
