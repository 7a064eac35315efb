/*
 * Produces the protected copy of a Word document. The main part is parsed into a cleaned node tree
 * and flattened into one string; the protector works on that string, and its replacements are
 * written back into the nodes before the tree is rendered, packed and saved. The link between
 * string and tree is a list of pieces, each pairing a text range with the node it came from. Those
 * ranges describe the text before any change, so matches are applied from the end towards the
 * start.
 */
#include "core/documents/WordExport.h"

#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/DocumentWordReader.h"
#include "core/documents/WordExportArchive.h"
#include "core/documents/WordExportNode.h"
#include "core/documents/WordXml.h"
#include "core/documents/XmlTree.h"
#include "core/engine/Unicode.h"
#include "core/files/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace hushmark::WordExport {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(Failure::Kind kind)
{
    throw Failure(kind);
}

[[noreturn]] void oversized()
{
    throw BatchExport::Failure(BatchExport::Failure::Kind::oversizedText);
}

// One rebuilt body during one export: the kept tree, its text, and where every piece of
// that text sits in the tree.
class WordExportBody final {
public:
    // Points into the tree held by root_, so nodes must not be added, removed or moved once the
    // pieces are collected.
    struct Piece {
        WordExportNode* node;  // a "t" node or a break-like node
        TextRange range;       // in text; non-empty, ascending, never overlapping
    };

    static WordExportBody parse(ByteView part);

    const std::u16string& text() const { return text_; }
    void apply(const Protection& protection, const CancellationToken& cancel);
    std::string document() const;

private:
    explicit WordExportBody(WordExportNode root);
    void collect(WordExportNode& node);
    void append(std::u16string_view text, WordExportNode* node);
    void replace(const Piece& piece, TextRange match, std::u16string_view replacement, bool first);

    WordExportNode root_;
    std::vector<Piece> pieces_;
    std::u16string text_;
};

WordExportBody WordExportBody::parse(ByteView part)
{
    std::string storage;
    const std::optional<std::string_view> decoded = WordXml::decoded(part, storage);
    if (!decoded) fail(Failure::Kind::unsafeXML);
    // Searched in the raw text before parsing, so the parser is never given an entity declaration.
    // The same letters inside a comment or a CDATA section are refused too.
    if (decoded->find("<!ENTITY") != std::string_view::npos) fail(Failure::Kind::unsafeXML);
    // End tags count as well: an element with separate start and end tags uses two of the
    // allowance.
    std::size_t tags = 0;
    for (const char c : *decoded)
        if (c == '<' && ++tags > maximumTags) fail(Failure::Kind::unsafeXML);
    const std::optional<std::string_view> xml = WordXml::withoutDeclaration(*decoded);
    if (!xml) fail(Failure::Kind::unsafeXML);

    const std::optional<XmlTree> tree = XmlTree::parse(*xml);
    if (!tree) fail(Failure::Kind::unsafeXML);
    const XmlTree::Node& root = tree->node(tree->root());
    if (root.localName != "document" || !WordXml::isWordNamespace(root.namespaceName)) fail(Failure::Kind::unsafeXML);
    const std::vector<XmlTree::Index> children = WordExportNode::elements(*tree, tree->root());
    const auto body = std::find_if(children.begin(), children.end(),
                                   [&](XmlTree::Index i) { return tree->node(i).localName == "body"; });
    if (body == children.end()) fail(Failure::Kind::unsafeXML);
    // The body is cleaned as a child of "document" at depth 0, which is the one place where the
    // whitelist admits it.
    std::vector<WordExportNode> cleaned = WordExportNode::clean(*tree, *body, "document", 0);
    if (cleaned.size() != 1) fail(Failure::Kind::unsafeXML);
    return WordExportBody(std::move(cleaned.front()));
}

// The tree is moved into root_ before collect takes addresses in it. The text is trimmed for the
// test because every paragraph adds a line feed, so a body of empty paragraphs still has a text
// that is not empty.
WordExportBody::WordExportBody(WordExportNode root) : root_(std::move(root))
{
    collect(root_);
    if (text::trim(text_).empty()) fail(Failure::Kind::noSupportedText);
}

// Walks the tree in document order. A paragraph with "Ann", a tab and "Lee" gives the text
// "Ann\tLee\n" and the pieces {0, 3}, {3, 1} and {4, 3}; the line feed at 7 belongs to no node and
// gets no piece.
void WordExportBody::collect(WordExportNode& node)
{
    if (node.text) {
        append(*node.text, &node);
        return;
    }
    if (const std::optional<std::u16string_view> stands = node.breakText()) {
        append(*stands, &node);
        return;
    }
    for (WordExportNode& child : node.children) collect(child);
    if (node.name == "p") append(u"\n", nullptr);
}

// A null node marks text that nothing in the tree can be edited for. Such text still counts
// towards the limit, and the limit is tested before anything is added.
void WordExportBody::append(std::u16string_view text, WordExportNode* node)
{
    if (text_.size() + text.size() > std::size_t(BatchExport::textLimit)) oversized();
    if (node && !text.empty()) pieces_.push_back({node, {int32_t(text_.size()), int32_t(text.size())}});
    text_ += text;
}

// Whether the protection changed nothing but its matches: every match non-empty, in
// order and in bounds on both sides, and the text between and after them identical.
bool onlyMatchesChanged(std::u16string_view body, const Protection& protection)
{
    // Compares the stretches between matches pairwise, then the tails. For "Hi Ann Lee" turned
    // into "Hi X Lee", with source range {3, 3} and result range {3, 1}, it compares "Hi " with
    // "Hi " and " Lee" with " Lee".
    const std::u16string_view out = protection.text;
    if (protection.ranges.size() != protection.sourceRanges.size()) return false;
    std::int64_t inBody = 0, inOut = 0;
    // The cursor is the end of the previous match, so touching matches pass while overlapping or
    // unordered ones fail. Length must be positive on both sides, which means a match replaced by
    // nothing is refused. The sum is made in 64 bits so that it cannot overflow.
    auto valid = [](TextRange r, std::int64_t cursor, std::size_t size) {
        return r.length > 0 && r.location >= cursor && std::int64_t(r.location) + r.length <= std::int64_t(size);
    };
    for (std::size_t i = 0; i < protection.ranges.size(); ++i) {
        const TextRange s = protection.sourceRanges[i];
        const TextRange r = protection.ranges[i];
        if (!valid(s, inBody, body.size()) || !valid(r, inOut, out.size())) return false;
        if (body.substr(std::size_t(inBody), std::size_t(s.location - inBody)) !=
            out.substr(std::size_t(inOut), std::size_t(r.location - inOut)))
            return false;
        inBody = s.end();
        inOut = r.end();
    }
    return body.substr(std::size_t(inBody)) == out.substr(std::size_t(inOut));
}

// Cuts the match down to this piece. The replacement goes whole into the piece where the match
// begins and so takes that run's formatting; the other pieces just lose their matched part. For
// "Ann\tLee" and the match {2, 4}, "Ann" becomes "An" plus the replacement, the tab is omitted and
// "Lee" becomes "e".
void WordExportBody::replace(const Piece& piece, TextRange match, std::u16string_view replacement, bool first)
{
    WordExportNode& node = *piece.node;
    if (node.text) {
        const int32_t from = std::max(match.location, piece.range.location) - piece.range.location;
        const int32_t to = std::min(match.end(), piece.range.end()) - piece.range.location;
        node.text->replace(std::size_t(from), std::size_t(to - from), first ? replacement : std::u16string_view());
        return;
    }
    // A break-like node has no text to edit, so it is left out as a whole and the replacement is
    // rendered in its place.
    node.omitted = true;
    if (first && !replacement.empty()) node.replacement = std::u16string(replacement);
}

void WordExportBody::apply(const Protection& protection, const CancellationToken& cancel)
{
    if (!onlyMatchesChanged(text_, protection)) fail(Failure::Kind::invalidProtection);

    // From the last match back, so a change inside one node never moves a match still to
    // come; the piece index only goes down and may stay for the next match.
    std::ptrdiff_t last = std::ptrdiff_t(pieces_.size()) - 1;
    for (std::size_t i = protection.sourceRanges.size(); i-- > 0;) {
        cancel.check();
        const TextRange match = protection.sourceRanges[i];
        while (last >= 0 && pieces_[std::size_t(last)].range.location >= match.end()) --last;
        // Finds the lowest piece that the match touches. With pieces {0, 3}, {3, 1} and {4, 3} and
        // the match {2, 4}, last stays at 2 and first runs down to -1, then steps back up to 0.
        std::ptrdiff_t first = last;
        while (first >= 0 && pieces_[std::size_t(first)].range.end() > match.location) --first;
        ++first;
        // Reached when a match covers nothing but paragraph line feeds, which have no piece. A
        // match that also covers text on either side is applied, and the paragraph break itself
        // stays.
        if (first > last) fail(Failure::Kind::invalidProtection);
        const std::u16string_view replacement = text::slice(protection.text, protection.ranges[i]);
        for (std::ptrdiff_t k = last; k >= first; --k) replace(pieces_[std::size_t(k)], match, replacement, k == first);
    }
}

std::string WordExportBody::document() const
{
    // Rendered names all carry the "w" prefix, so this one declaration serves the whole tree,
    // whichever Word namespace the source used.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"";
    out += WordXml::transitionalNamespace;
    out += "\">";
    root_.render(out);
    out += "</w:document>";
    return out;
}

// Creates the destination (never over an existing file) and writes every byte; a copy
// that could not be completed is removed again.
void writeNew(const fs::path& destination, const Bytes& bytes)
{
    auto failed = [&](int error) { return FileSystem::fileError(error, destination, "couldn\u2019t be saved"); };
    // O_EXCL makes the call fail if the name exists, so the removals further down concern a file
    // that this call created.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw failed(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // Saved before close and unlink can overwrite errno. A write that returns 0 sets no
            // error, so EIO stands in for it.
            const int error = wrote < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(destination.c_str());
            throw failed(error);
        }
        done += std::size_t(wrote);
    }
    // Some write errors are reported as late as close, so a failure here also counts as an
    // incomplete copy.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(destination.c_str());
        throw failed(error);
    }
}

} // namespace

// The protector must see exactly the string the pieces were measured on, since apply compares its
// result with that same string.
std::string rebuild(ByteView part, const Protector& protect, const CancellationToken& cancel)
{
    WordExportBody body = WordExportBody::parse(part);
    cancel.check();
    const Protection protection = protect(body.text());
    body.apply(protection, cancel);
    // The last point at which cancelling takes effect; rendering, packing and saving then run to
    // their end.
    cancel.check();
    return body.document();
}

void write(const fs::path& source, const fs::path& destination, const Protector& protect,
           const CancellationToken& cancel)
{
    const Bytes package = DocumentReader::loadFile(source, cancel);
    const Bytes part = DocumentWordReader::mainPart(package);
    cancel.check();
    const std::string document = rebuild(part, protect, cancel);
    writeNew(destination, WordExportArchive::make(Bytes(document.begin(), document.end())));
}

} // namespace hushmark::WordExport
