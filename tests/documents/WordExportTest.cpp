/*
 * Checks the Word export from the inside out: parsing and rebuilding a main part in memory,
 * packing it into an archive, then writing whole files. WordExport::rebuild reads a part, passes
 * its plain text to a protector and writes the returned replacements back into the runs they came
 * from. The support header's protectors stand in for detection in the rebuild tests, while several
 * file tests use the default rules. Failures are compared by kind or by their sentence, and file
 * tests also check that a failed export leaves no copy behind.
 */
#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentWordReader.h"
#include "core/documents/WordExport.h"
#include "core/documents/WordExportArchive.h"
#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"

#include "VisualExportSupport.h"
#include "WordExportSupport.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::bodyOf;
using testing::partBytes;
using testing::replacing;
using testing::unchanged;
using testing::wordPart;
using Kind = WordExport::Failure::Kind;

// How a rebuilt run without formatting begins. The input parts carry no xml:space, yet the output
// marks its text elements with preserve so that edge spaces, as in "Call ", are kept.
const std::string keptRun = "<w:r><w:t xml:space=\"preserve\">";

// Error is named by the caller and the other two types are deduced. An exception of another type
// is not caught here; it leaves the function and GoogleTest reports the test as failed.
template <typename Error, typename KindType, typename Body>
void expectFailure(Body&& body, KindType kind, const std::string& what)
{
    try {
        body();
        ADD_FAILURE() << what << ": no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), kind) << what;
    }
}

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- parsing ----

TEST(WordExport, RefusesPartsThatCannotBeSafelyParsed)
{
    const std::string ns(testing::wordNamespace);
    const std::string p = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>";
    // The two comment cases are well-formed XML, so a parser alone would let them through: the
    // forbidden words are refused wherever they stand. substr(56) cuts off the XML declaration and
    // its line feed, which wordPart puts first. The zero character is added through std::string(1,
    // '\0') because a "\0" literal would append nothing.
    const std::pair<const char*, std::string> refused[] = {
        {"empty document type declaration", "<!DOCTYPE w:document>" + wordPart(p).substr(56)},
        {"document type inside a comment", wordPart("<!-- <!DOCTYPE x> -->" + p)},
        {"entity declaration", wordPart(p + "<!-- <!ENTITY x \"y\"> -->")},
        {"U+0000", wordPart(p) + std::string(1, '\0')},
        {"not well-formed", wordPart("<w:p>" + p)},
        {"unbound prefix", wordPart("<x:p/>" + p)},
        {"unterminated declaration", "<?xml version=\"1.0\" <w:document xmlns:w=\"" + ns + "\"><w:body>" + p + "</w:body></w:document>"},
        {"root of another name", "<w:other xmlns:w=\"" + ns + "\"><w:body>" + p + "</w:body></w:other>"},
        {"root in another namespace", "<w:document xmlns:w=\"urn:x\"><w:body>" + p + "</w:body></w:document>"},
        {"no body", "<w:document xmlns:w=\"" + ns + "\">" + p + "</w:document>"},
        {"invalid UTF-8", wordPart(p) + "\xC3"},
    };
    for (const auto& [what, xml] : refused)
        expectFailure<WordExport::Failure>([&] { WordExport::rebuild(bytes(xml), unchanged); }, Kind::unsafeXML, what);
}

TEST(WordExport, CountsTagsUpToTheLimit)
{
    // wordPart holds 5 "<" of its own, the paragraph 6, each dropped bookmark 1.
    std::string body = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>";
    // Fills the part to exactly maximumTags, so the first rebuild sits on the limit. Closing tags
    // and the XML declaration count too, since each holds a "<".
    const std::size_t room = WordExport::maximumTags - 5 - 6;
    for (std::size_t i = 0; i < room; ++i) body += "<w:bookmarkEnd/>";
    EXPECT_NO_THROW(WordExport::rebuild(bytes(wordPart(body)), unchanged));
    body += "<w:bookmarkEnd/>";
    expectFailure<WordExport::Failure>([&] { WordExport::rebuild(bytes(wordPart(body)), unchanged); },
                                       Kind::unsafeXML, "one '<' too many");
}

TEST(WordExport, ReadsUtf16AndStrictPartsAndWritesTransitional)
{
    // The strict namespace goes in and the transitional one must come out, because the root
    // element is written anew. The line feed after the declaration is gone for the same reason.
    const std::string strict = wordPart("<w:p><w:r><w:t>Strikt</w:t></w:r></w:p>", "http://purl.oclc.org/ooxml/wordprocessingml/main");
    const std::string rebuilt = WordExport::rebuild(bytes(strict), unchanged);
    EXPECT_EQ(rebuilt, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"" +
                           std::string(testing::wordNamespace) + "\"><w:body><w:p>" + keptRun +
                           "Strikt</w:t></w:r></w:p></w:body></w:document>");

    std::string declared = wordPart("<w:p><w:r><w:t>Jörg</w:t></w:r></w:p>");
    // The declaration has to name the encoding the bytes really use.
    declared.replace(declared.find("UTF-8"), 5, "UTF-16");
    const std::u16string wide = text::fromUtf8(declared);
    // FF FE is the little-endian byte order mark, so the loop below writes the low byte of each
    // unit first.
    Bytes utf16 = {0xFF, 0xFE};
    for (char16_t u : wide) utf16.insert(utf16.end(), {std::uint8_t(u), std::uint8_t(u >> 8)});
    EXPECT_EQ(bodyOf(WordExport::rebuild(utf16, unchanged)), "<w:p>" + keptRun + "J\xC3\xB6rg</w:t></w:r></w:p>");
}

TEST(WordExport, RefusesBodiesWithoutTextAndOverTheTextLimit)
{
    // Spaces and tabs alone do not count as text, and neither does a run hidden by w:vanish.
    for (const char* blank : {"<w:p><w:r><w:drawing/></w:r></w:p>", "<w:p/><w:p><w:r><w:t> </w:t><w:tab/></w:r></w:p>",
                              "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r></w:p>"})
        expectFailure<WordExport::Failure>([&] { WordExport::rebuild(partBytes(blank), unchanged); },
                                           Kind::noSupportedText, blank);

    // Two paragraphs: text, line feed, text, line feed.
    auto twoParagraphs = [](std::size_t units) {
        // The two line feeds count towards the limit. For 150,000 units this gives 74,999 + 74,999
        // + 2; for 150,001 the second paragraph is one longer.
        const std::size_t first = units / 2 - 1, second = units - first - 2;
        return partBytes("<w:p><w:r><w:t>" + std::string(first, 'a') + "</w:t></w:r></w:p><w:p><w:r><w:t>" +
                         std::string(second, 'b') + "</w:t></w:r></w:p>");
    };
    // Recording the size shows that the text really reaches the limit, so the refusal below is
    // caused by one extra unit.
    std::size_t seen = 0;
    WordExport::rebuild(twoParagraphs(150'000), [&](std::u16string_view text) {
        seen = text.size();
        return unchanged(text);
    });
    EXPECT_EQ(seen, 150'000u);
    // The text limit is reported with BatchExport's failure type, not with WordExport's own.
    expectFailure<BatchExport::Failure>([&] { WordExport::rebuild(twoParagraphs(150'001), unchanged); },
                                        BatchExport::Failure::Kind::oversizedText, "150,001 units");
}

// ---- applying the protection ----

struct ApplyCase {
    const char* what;
    // Markup inside w:body only; partBytes adds the rest, and bodyOf strips it again before the
    // comparison with rebuilt.
    std::string body;
    // The order matters only when two needles start at the same place; tags are numbered by
    // position in the text.
    std::vector<std::u16string> needles;
    std::string rebuilt;
};

TEST(WordExport, WritesEachReplacementIntoTheRunsThatHeldTheMatch)
{
    // In the first case the match covers units 5 to 14 of "Call Jana Nowak today". The first run
    // keeps "Call " and takes the whole tag, and the bold run loses "Nowak" but keeps " today". A
    // run left without text stays with its formatting, while its w:t is dropped. Tabs and breaks
    // count as one character each, so a match can swallow them. A paragraph end inside a match is
    // different: both paragraphs remain, and the tag goes into the first.
    const ApplyCase cases[] = {
        {"a name over two runs: the first part takes the tag, the second is emptied, formatting stays",
         "<w:p><w:r><w:t>Call Jana </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Nowak today</w:t></w:r></w:p>",
         {u"Jana Nowak"},
         "<w:p>" + keptRun + "Call [X_1]</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> today</w:t></w:r></w:p>"},
        {"a value over three runs is emptied out of the later two",
         "<w:p><w:r><w:t>a DE89</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>3704</w:t></w:r><w:r><w:t>0044</w:t></w:r></w:p>",
         {u"DE8937040044"},
         "<w:p>" + keptRun + "a [X_1]</w:t></w:r><w:r><w:rPr><w:i/></w:rPr></w:r><w:r></w:r></w:p>"},
        {"two matches inside one run",
         "<w:p><w:r><w:t>Anna met Ben and Anna</w:t></w:r></w:p>",
         {u"Anna", u"Ben"},
         "<w:p>" + keptRun + "[X_1] met [X_2] and [X_3]</w:t></w:r></w:p>"},
        {"a match over a tab element leaves the tab out",
         "<w:p><w:r><w:t>Name:</w:t><w:tab/><w:t>Jana</w:t></w:r></w:p>",
         {u":\tJ"},
         "<w:p>" + keptRun + "Name[X_1]</w:t><w:t xml:space=\"preserve\">ana</w:t></w:r></w:p>"},
        {"a match that begins at a break element puts the tag in its place",
         "<w:p><w:r><w:t>x</w:t><w:br/><w:t>Bob y</w:t></w:r></w:p>",
         {u"\nBob"},
         "<w:p>" + keptRun + "x</w:t><w:t xml:space=\"preserve\">[X_1]</w:t><w:t xml:space=\"preserve\"> y</w:t></w:r></w:p>"},
        {"a match over a paragraph end keeps both paragraphs",
         "<w:p><w:r><w:t>Jana</w:t></w:r></w:p><w:p><w:r><w:t>Nowak lives here</w:t></w:r></w:p>",
         {u"Jana\nNowak"},
         "<w:p>" + keptRun + "[X_1]</w:t></w:r></w:p><w:p>" + keptRun + " lives here</w:t></w:r></w:p>"},
        {"matches in table cells",
         "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Jana</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>x@y.z</w:t></w:r></w:p></w:tc>"
         "</w:tr></w:tbl>",
         {u"Jana", u"x@y.z"},
         "<w:tbl><w:tr><w:tc><w:p>" + keptRun + "[X_1]</w:t></w:r></w:p></w:tc><w:tc><w:p>" + keptRun +
             "[X_2]</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"},
        {"no match leaves the text unchanged",
         "<w:p><w:r><w:t>a &amp; b</w:t></w:r></w:p>", {u"zzz"}, "<w:p>" + keptRun + "a &amp; b</w:t></w:r></w:p>"},
    };
    for (const ApplyCase& c : cases) EXPECT_EQ(bodyOf(WordExport::rebuild(partBytes(c.body), replacing(c.needles))), c.rebuilt) << c.what;
}

TEST(WordExport, RefusesAProtectionThatChangedMoreThanItsMatches)
{
    // The protector sees "Jana Nowak", a line feed, "x" and a line feed, 13 units in all.
    const Bytes part = partBytes("<w:p><w:r><w:t>Jana Nowak</w:t></w:r></w:p><w:p><w:r><w:t>x</w:t></w:r></w:p>");
    // Starts from a correct protection of Nowak and applies a single change, so each refusal can
    // be traced to that change.
    auto altered = [](auto change) {
        return [change](std::u16string_view text) {
            Protection p = replacing({u"Nowak"})(text);
            change(p);
            return p;
        };
    };
    // The protection must be consistent in itself: outside the matches its text has to equal the
    // source, and both range lists have to fit their texts and each other. The negative match {-5,
    // 10} ends at 5, inside the text, so checking the end alone would miss it.
    const std::pair<const char*, Protector> invalid[] = {
        {"a character outside every match", altered([](Protection& p) { p.text[0] = u'j'; })},
        {"text appended", altered([](Protection& p) { p.text += u"!"; })},
        {"fewer token ranges than matches", altered([](Protection& p) { p.ranges.clear(); })},
        {"an empty match", altered([](Protection& p) { p.sourceRanges[0].length = 0; })},
        {"a match past the end", altered([](Protection& p) { p.sourceRanges[0].length = 1000; })},
        {"a token range past the end", altered([](Protection& p) { p.ranges[0].location = 1000; })},
        {"a negative match", altered([](Protection& p) { p.sourceRanges[0] = {-5, 10}; })},
        {"matches out of order",
         [](std::u16string_view text) {
             Protection p = replacing({u"Jana", u"Nowak"})(text);
             // Only the source ranges are swapped, to {5, 5} and {0, 4}; the tag ranges and the
             // text stay in order.
             std::swap(p.sourceRanges[0], p.sourceRanges[1]);
             return p;
         }},
        {"a match on a paragraph end only",
         [](std::u16string_view text) {
             // Both line feeds match, at 10 and 12. Only the first is kept, and the text is
             // rewritten to agree with that. Unlike the earlier match over "Jana\nNowak", this one
             // touches no run character whose place the tag could take.
             Protection p = replacing({u"\n"})(text);
             p.sourceRanges.resize(1);
             p.ranges.resize(1);
             p.text = u"Jana Nowak[X_1]x\n";
             return p;
         }},
    };
    for (const auto& [what, protect] : invalid)
        expectFailure<WordExport::Failure>([&] { WordExport::rebuild(part, protect); }, Kind::invalidProtection, what);
    // A replacement that XML cannot hold is refused when the body is rendered.
    expectFailure<WordExport::Failure>(
        [&] {
            WordExport::rebuild(part, [](std::u16string_view text) {
                Protection p = replacing({u"Nowak"})(text);
                // XML 1.0 does not allow U+0001, not even as a character reference.
                p.text.replace(std::size_t(p.ranges[0].location), std::size_t(p.ranges[0].length), u"[\u0001]");
                // The tag shrinks from 5 units to 3. Keeping the range in step makes the
                // protection consistent, so the failure is unsafeXML and not invalidProtection.
                p.ranges[0].length = 3;
                return p;
            });
        },
        Kind::unsafeXML, "U+0001 in a replacement");
}

// ---- the archive ----

TEST(WordExportArchive, WritesStoredPackagesTheReaderTakesBack)
{
    // With no members, only the 22-byte end of central directory record remains: its signature,
    // then zero counts, sizes and offset.
    const Bytes empty = WordExportArchive::archive({});
    EXPECT_EQ(empty, (Bytes{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const Bytes document = bytes(wordPart("<w:p/>"));
    // make wraps the main part with the content types and relationships that a package needs, and
    // ZipArchive reads them back below.
    const Bytes package = WordExportArchive::make(document);
    const ZipArchive zip(package);
    EXPECT_EQ(zip.extract("word/document.xml", 1 << 20), document);
    const Bytes types = zip.extract("[Content_Types].xml", 1 << 20);
    EXPECT_EQ(std::count(types.begin(), types.end(), '\n'), 5);
    EXPECT_NE(std::string(types.begin(), types.end()).find("<Override PartName=\"/word/document.xml\""), std::string::npos);
    const Bytes relationships = zip.extract("_rels/.rels", 1 << 20);
    EXPECT_NE(std::string(relationships.begin(), relationships.end()).find("Target=\"word/document.xml\""), std::string::npos);
    // Stored, dated 1 January 1980 at midnight, and the same bytes every time.
    EXPECT_EQ(package[8], 0);
    // Bytes 10 to 13 of the first local header hold time and date, low byte first.
    EXPECT_EQ(package[10] | package[11] << 8, 0);
    // 0x21 is binary 1 00001: day 1 in the low five bits, month 1 above them, and year 0, which
    // the ZIP format counts from 1980.
    EXPECT_EQ(package[12] | package[13] << 8, 0x21);
    EXPECT_EQ(WordExportArchive::make(document), package);
}

// ---- whole files ----

const Preferences& standard()
{
    // Built on the first call and shared by later ones; it is const, so no test can change it for
    // another.
    static const Preferences preferences = Preferences::defaults();
    return preferences;
}

// Binds the default preferences, which turns the two-argument protectWith into the one-argument
// shape that write expects of a protector.
Protection protectWithRules(std::u16string_view text)
{
    const Preferences& p = standard();
    return protectWith(p, text);
}

fs::path fixture(const std::string& name)
{
    // HM_SOURCE_DIR has to be defined by the build, so the fixtures are found whatever the working
    // directory.
    return fs::path(HM_SOURCE_DIR) / "tests/documents/fixtures/word" / name;
}

std::string stringOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(WordExportFile, ProtectsALibreOfficeDocumentAndKeepsNothingButTheBody)
{
    const testing::ScratchFolder folder;
    const fs::path copy = folder / "copy.docx";
    WordExport::write(fixture("libreoffice-export.docx"), copy, protectWithRules);

    struct stat info{};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    // The mask removes the file type bits. 0600 lets only the owner read and write the copy.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string raw = testing::readAll(copy);  // stored: every part is readable as is
    // The plain search means something only because the parts are stored; in a compressed package
    // these values could be present and go unfound.
    for (const char* value : {"Nowak", "Jana", "1234567", "9876543", "example.org", "DE89", "0532"})
        EXPECT_EQ(raw.find(value), std::string::npos) << value;

    const Bytes package(raw.begin(), raw.end());
    const ZipArchive zip(package);
    // extract throws for a part the package lacks, so this shows that headers, footers, properties
    // and styles were left behind.
    for (const char* part : {"word/header1.xml", "word/footer1.xml", "docProps/core.xml", "docProps/app.xml",
                             "word/styles.xml", "word/_rels/document.xml.rels"})
        EXPECT_THROW(zip.extract(part, 1 << 20), ZipError) << part;

    const std::u16string text = DocumentWordReader::read(package);
    // Reads the copy back with the normal reader. [PERSON_1] and [IBAN_1] return in the table
    // cells, so these rules do not number every match afresh as replacing does.
    EXPECT_EQ(text,
              u"Meeting notes\nThe project review with [PERSON_1] is scheduled for next week.\n"
              u"Call [PERSON_2] at [PHONE_1] about the budget\nSend the draft to [EMAIL_1] today\n"
              u"Transfer the deposit to [IBAN_1] before Friday.\nHolder\nAccount\n[PERSON_1]\n[IBAN_1]\n"
              u"The meeting room is on the second floor.\n");

    const std::string document = stringOf(zip.extract("word/document.xml", 1 << 20));
    // Counts exact strings. The closing bracket matters: "<w:tbl>" does not also count elements
    // such as w:tblPr.
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = document.find(what); at != std::string::npos; at = document.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<w:tbl>"), 1u);
    EXPECT_EQ(count("<w:tr>"), 2u);
    EXPECT_EQ(count("<w:tc>"), 4u);
    EXPECT_EQ(count("<w:b/>"), 4u);  // title, the name, two table headings
    EXPECT_EQ(count("<w:i/>"), 1u);
    EXPECT_NE(document.find("<w:color w:val=\"C9211E\"/>"), std::string::npos);  // the second run of the split value
    EXPECT_NE(document.find("<w:jc w:val=\"center\"/>"), std::string::npos);
}

TEST(WordExportFile, NeverWritesOverAnExistingFile)
{
    const testing::ScratchFolder folder;
    // The target exists before the export starts. The write has to fail with a system error and
    // leave the old content whole.
    const fs::path existing = folder.write("Protected.docx", "keep me");
    EXPECT_THROW(WordExport::write(fixture("deflated.docx"), existing, unchanged), std::system_error);
    EXPECT_EQ(testing::readAll(existing), "keep me");
}

TEST(WordExportFile, HostilePackagesEndInTheirSentence)
{
    const testing::ScratchFolder folder;
    const std::string p = "<w:p><w:r><w:t>Hello Jana Nowak</w:t></w:r></w:p>";
    auto docx = [&](const std::string& name, const std::vector<testing::ZipMember>& members) {
        const Bytes zip = testing::buildZip(members).bytes;
        // The size is passed explicitly because ZIP data contains zero bytes, which would end a C
        // string early.
        return folder.write(name, std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
    };
    auto withPart = [&](const std::string& name, const std::string& xml) {
        return docx(name, {{"word/document.xml", bytes(xml), true}});
    };

    testing::ZipPackage crc = testing::buildZip({{"word/document.xml", bytes(wordPart(p)), false}});
    // Offset 16 of a central directory record is the CRC-32 field. Flipping its lowest bit leaves
    // the data intact but makes the recorded checksum wrong.
    crc.put32(crc.central[0] + 16, crc.get32(crc.central[0] + 16) ^ 1);
    const fs::path badCrc = folder.write("crc.docx", std::string(crc.bytes.begin(), crc.bytes.end()));

    // Entity b expands to just 10 times 10 letters, so the refusal must come from the declarations
    // and not from the size of the result.
    std::string billion = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    // substr(56) removes wordPart's own XML declaration, since a document may have only one, at
    // its very start.
    billion += wordPart("<w:p><w:r><w:t>&b;</w:t></w:r></w:p>").substr(56);
    std::string deep = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>";
    // Each round adds two elements, so the paragraph ends up 300 levels deeper in otherwise
    // well-formed markup.
    for (int i = 0; i < 150; ++i) deep = "<w:sdt><w:sdtContent>" + deep + "</w:sdtContent></w:sdt>";

    struct Case {
        const char* what;
        fs::path file;
        std::string sentence;
    };
    // The expected sentences also fix the order of the checks. The oversized part is nothing but
    // spaces, which is not XML, yet the size is what gets reported. Part names are case-sensitive:
    // word/Document.xml does not count as the main part.
    const Case cases[] = {
        {"entity declarations", withPart("entities.docx", billion), WordExport::Failure::sentence(Kind::unsafeXML)},
        {"deep nesting", withPart("deep.docx", wordPart(deep)), WordExport::Failure::sentence(Kind::unsafeXML)},
        {"oversized main part", withPart("big.docx", std::string(DocumentWordReader::maximumBodyBytes + 1, ' ')),
         DocumentReadError::sentence(DocumentReadError::Kind::wordBodyTooLarge)},
        {"CRC mismatch", badCrc, DocumentReadError::sentence(DocumentReadError::Kind::invalidDOCX)},
        {"no main part", docx("none.docx", {{"word/Document.xml", bytes(wordPart(p)), true}}),
         DocumentReadError::sentence(DocumentReadError::Kind::invalidDOCX)},
        {"not a package", folder.write("plain.docx", wordPart(p)), DocumentReadError::sentence(DocumentReadError::Kind::invalidDOCX)},
        {"only an image", withPart("image.docx", wordPart("<w:p><w:r><w:drawing/></w:r></w:p>")),
         WordExport::Failure::sentence(Kind::noSupportedText)},
    };
    for (const Case& c : cases) {
        // Each case gets its own target name, so a copy left by one could not make the next fail
        // for already existing.
        const fs::path copy = folder / (c.file.stem().string() + "-copy.docx");
        try {
            WordExport::write(c.file, copy, protectWithRules);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const std::exception& e) {
            // The errors come from two unrelated classes, so they are caught by their common base
            // and compared by text.
            EXPECT_EQ(e.what(), c.sentence) << c.what;
        }
        EXPECT_FALSE(fs::exists(copy)) << c.what;
    }
}

TEST(WordExportFile, RefusesSourcesOverTheFileLimitUnread)
{
    const testing::ScratchFolder folder;
    const fs::path huge = folder / "huge.docx";
    std::ofstream(huge).close();
    // 64 MiB is 67,108,864 bytes, and this is one more. The file holds only zeros and is no
    // package, so fileTooLarge shows that the size is checked before the content.
    fs::resize_file(huge, 67'108'865);
    expectFailure<DocumentReadError>([&] { WordExport::write(huge, folder / "copy.docx", unchanged); },
                                     DocumentReadError::Kind::fileTooLarge, "64 MiB + 1");
}

TEST(WordExportFile, StopsWhenCancelledAndWritesNothing)
{
    const testing::ScratchFolder folder;
    const fs::path copy = folder / "copy.docx";
    CancellationToken before;
    // Cancelled before the call, so write has to look at the token before it produces output.
    before.cancel();
    EXPECT_THROW(WordExport::write(fixture("libreoffice-export.docx"), copy, unchanged, before), Cancelled);

    CancellationToken during;
    EXPECT_THROW(WordExport::write(fixture("libreoffice-export.docx"), copy,
                                   [&](std::u16string_view text) {
                                       // Cancels halfway, once the text has been read, and still
                                       // returns a valid protection. The token must therefore be
                                       // checked again between the protector's return and the
                                       // creation of the file.
                                       during.cancel();
                                       return protectWithRules(text);
                                   },
                                   during),
                 Cancelled);
    // One check covers both attempts, as they share the same target path.
    EXPECT_FALSE(fs::exists(copy));
}

} // namespace
} // namespace hushmark
