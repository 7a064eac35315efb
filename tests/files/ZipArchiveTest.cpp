/*
 * Checks how ZipArchive reads members from a package held in memory and which packages it refuses.
 * Most packages come from buildZip, which also records where the end record, the central headers
 * and the local headers start; a test adds a field offset to such a position and patches that
 * field alone. Two helpers then open the package and extract one member, giving back its text or
 * the kind of the error. The last test reads documents stored with the sources instead.
 */
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"

#include "documents/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace hushmark {
namespace {

using testing::buildZip;
using testing::bytesOf;
using testing::ZipMember;
using testing::ZipPackage;
using Kind = ZipError::Kind;

// The name is 17 characters long, which the garbled stream case below counts on: the member's data
// starts after the 30 fixed bytes of the local header and these 17.
constexpr const char* body = "word/document.xml";
const std::string bodyText = "<w:document>" + std::string(200, 'x') + "</w:document>";

// Central directory header fields.
constexpr std::size_t cFlags = 8, cMethod = 10, cCrc = 16, cCompressed = 20, cUncompressed = 24, cNameLength = 28,
                      cDisk = 34, cLocalOffset = 42;
// Local header fields.
constexpr std::size_t lSignature = 0, lFlags = 6, lMethod = 8;
// End record fields.
constexpr std::size_t eDisk = 4, eOnDisk = 8, eTotal = 10, eOffset = 16;

// index 0: the body (deflated), 1: a stored part, 2: another deflated part.
ZipPackage standardPackage(std::string_view comment = {})
{
    return buildZip({{body, bytesOf(bodyText), true},
                     {"[Content_Types].xml", bytesOf("<Types/>"), false},
                     {"word/styles.xml", bytesOf("<w:styles/>"), true}},
                    comment);
}

// Opens the package anew for each call. The default maximum is 1 MiB, far above the 225 bytes of
// the body.
std::string extractText(const Bytes& package, std::string_view name, std::size_t maximum = 1 << 20)
{
    const Bytes out = ZipArchive(package).extract(name, maximum);
    return std::string(out.begin(), out.end());
}

// The error may come from opening the package or from extracting the member. Both happen inside
// the try, so the tests don't depend on which step finds the fault.
Kind failure(const Bytes& package, std::string_view name = body, std::size_t maximum = 1 << 20)
{
    try {
        ZipArchive(package).extract(name, maximum);
    } catch (const ZipError& e) {
        return e.kind();
    }
    // A caller that expects `damaged` would find its comparison true with the value returned here;
    // the failure added first is what makes the test fail.
    ADD_FAILURE() << "extract succeeded";
    return Kind::damaged;
}

TEST(ZipArchive, ReadsStoredAndDeflatedMembersByExactName)
{
    const ZipPackage zip = standardPackage();
    EXPECT_EQ(extractText(zip.bytes, body), bodyText);
    EXPECT_EQ(extractText(zip.bytes, "[Content_Types].xml"), "<Types/>");
    EXPECT_EQ(extractText(zip.bytes, "word/styles.xml"), "<w:styles/>");
    // Names must match byte for byte: another letter case, a backslash for the slash, a name cut
    // by one letter and an empty name all count as missing, and a missing member is reported as
    // damage.
    EXPECT_EQ(failure(zip.bytes, "Word/Document.xml"), Kind::damaged);
    EXPECT_EQ(failure(zip.bytes, "word\\document.xml"), Kind::damaged);
    EXPECT_EQ(failure(zip.bytes, "word/document.xm"), Kind::damaged);
    EXPECT_EQ(failure(zip.bytes, ""), Kind::damaged);
}

TEST(ZipArchive, ReadsEmptyMembers)
{
    const ZipPackage zip = buildZip({{"stored", {}, false}, {"deflated", {}, true}});
    // A maximum of 0 still admits a member of size 0, since the limit itself is allowed.
    EXPECT_EQ(extractText(zip.bytes, "stored", 0), "");
    EXPECT_EQ(extractText(zip.bytes, "deflated", 0), "");
}

// One edit to an otherwise good package, and whether the body must survive it.
struct Damage {
    const char* what;
    std::function<void(ZipPackage&)> apply;
    bool readable;  // the body can still be read
};

TEST(ZipArchive, RefusesEveryDamageItChecks)
{
    // The package has three members, so 2 entries on the disk contradict the total, while 9 in
    // both fields agree but don't fit the directory. 21 bytes are one short of the smallest end
    // record, 22. The encryption bits and the unknown method are set in both headers, so the value
    // itself is refused and not a difference between the two; the cases with differing local
    // fields cover that. The garbled bytes of 0xFF start the stream with a block type that deflate
    // reserves.
    const std::vector<Damage> cases = {
        {"intact", [](ZipPackage&) {}, true},
        {"byte appended after the end record", [](ZipPackage& z) { z.bytes.push_back(0); }, false},
        {"comment length short of the end", [](ZipPackage& z) { z.put16(z.end + 20, 1), z.bytes.push_back('x'), z.bytes.push_back('y'); }, false},
        {"package cut in the central directory", [](ZipPackage& z) { z.bytes.resize(z.end - 3); }, false},
        {"package cut to the end record", [](ZipPackage& z) { z.bytes.erase(z.bytes.begin(), z.bytes.begin() + std::ptrdiff_t(z.end)); }, false},
        {"shorter than an end record", [](ZipPackage& z) { z.bytes.resize(21); }, false},
        {"empty", [](ZipPackage& z) { z.bytes.clear(); }, false},
        {"second disk", [](ZipPackage& z) { z.put16(z.end + eDisk, 1); }, false},
        {"entries on disk differ from total", [](ZipPackage& z) { z.put16(z.end + eOnDisk, 2); }, false},
        {"total of 0xFFFF", [](ZipPackage& z) { z.put16(z.end + eOnDisk, 0xFFFF), z.put16(z.end + eTotal, 0xFFFF); }, false},
        {"more entries than the directory can hold", [](ZipPackage& z) { z.put16(z.end + eOnDisk, 9), z.put16(z.end + eTotal, 9); }, false},
        {"directory offset near 4 GiB", [](ZipPackage& z) { z.put32(z.end + eOffset, 0xFFFFFFF0); }, false},
        {"central signature wrong", [](ZipPackage& z) { z.bytes[z.central[0]] ^= 0xFF; }, false},
        {"central name length past the directory", [](ZipPackage& z) { z.put16(z.central[2] + cNameLength, 0xFFFF); }, false},
        {"member on another disk", [](ZipPackage& z) { z.put16(z.central[1] + cDisk, 1); }, false},
        {"local header offset near 4 GiB", [](ZipPackage& z) { z.put32(z.central[0] + cLocalOffset, 0xFFFFFFF0); }, false},
        {"local header offset into the directory", [](ZipPackage& z) { z.put32(z.central[0] + cLocalOffset, std::uint32_t(z.central[0])); }, false},
        {"local header offset at another member", [](ZipPackage& z) { z.put32(z.central[0] + cLocalOffset, std::uint32_t(z.local[2])); }, false},
        {"local signature wrong", [](ZipPackage& z) { z.bytes[z.local[0] + lSignature] ^= 0xFF; }, false},
        {"compressed size near 4 GiB", [](ZipPackage& z) { z.put32(z.central[0] + cCompressed, 0xFFFFFFF0); }, false},
        {"encrypted (bit 0)", [](ZipPackage& z) { z.put16(z.central[0] + cFlags, 1), z.put16(z.local[0] + lFlags, 1); }, false},
        {"strongly encrypted (bit 6)", [](ZipPackage& z) { z.put16(z.central[0] + cFlags, 0x40), z.put16(z.local[0] + lFlags, 0x40); }, false},
        {"local flags differ", [](ZipPackage& z) { z.put16(z.local[0] + lFlags, 2); }, false},
        {"local method differs", [](ZipPackage& z) { z.put16(z.local[0] + lMethod, 0); }, false},
        {"method neither stored nor deflate", [](ZipPackage& z) { z.put16(z.central[0] + cMethod, 12), z.put16(z.local[0] + lMethod, 12); }, false},
        {"CRC-32 wrong on a deflated member", [](ZipPackage& z) { z.put32(z.central[0] + cCrc, z.get32(z.central[0] + cCrc) ^ 1); }, false},
        {"stream one byte longer than declared", [](ZipPackage& z) { z.put32(z.central[0] + cUncompressed, std::uint32_t(bodyText.size() - 1)); }, false},
        {"stream one byte shorter than declared", [](ZipPackage& z) { z.put32(z.central[0] + cUncompressed, std::uint32_t(bodyText.size() + 1)); }, false},
        {"stream cut short", [](ZipPackage& z) { z.put32(z.central[0] + cCompressed, z.get32(z.central[0] + cCompressed) - 1); }, false},
        {"input left after the stream", [](ZipPackage& z) { z.put32(z.central[0] + cCompressed, z.get32(z.central[0] + cCompressed) + 1); }, false},
        {"empty deflate data", [](ZipPackage& z) { z.put32(z.central[0] + cCompressed, 0); }, false},
        {"stream data garbled", [](ZipPackage& z) { for (int i = 0; i < 8; ++i) z.bytes[z.local[0] + 30 + 17 + std::size_t(i)] = 0xFF; }, false},
        // Members written with a data descriptor leave the local CRC and sizes empty.
        {"data descriptor", [](ZipPackage& z) {
             // Flag 8 is bit 3, which announces the descriptor. The fields cleared next are the
             // local CRC and the two sizes, at 14, 18 and 22; the body stays readable because the
             // central header still has the real values.
             z.put16(z.central[0] + cFlags, 8), z.put16(z.local[0] + lFlags, 8);
             z.put32(z.local[0] + 14, 0), z.put32(z.local[0] + 18, 0), z.put32(z.local[0] + 22, 0);
         }, true},
        // Another member may be damaged: only the one asked for is read.
        {"other member's CRC wrong", [](ZipPackage& z) { z.put32(z.central[2] + cCrc, 0); }, true},
    };
    for (const Damage& c : cases) {
        // A fresh package for each case, so the edits never add up.
        ZipPackage zip = standardPackage();
        c.apply(zip);
        if (c.readable) {
            EXPECT_EQ(extractText(zip.bytes, body), bodyText) << c.what;
        } else {
            EXPECT_EQ(failure(zip.bytes), Kind::damaged) << c.what;
        }
    }
}

TEST(ZipArchive, StoredMemberNeedsEqualSizesAndItsCrc)
{
    ZipPackage zip = standardPackage();
    // The position stays right after the package is built again below, because the same input
    // gives the same layout.
    const std::size_t stored = zip.central[1];
    zip.put32(stored + cCrc, zip.get32(stored + cCrc) + 1);
    EXPECT_EQ(failure(zip.bytes, "[Content_Types].xml"), Kind::damaged);

    zip = standardPackage();
    // "<Types/>" is 8 bytes long. With 3 declared, the two sizes disagree, which a stored member
    // can't have.
    zip.put32(stored + cUncompressed, 3);
    EXPECT_EQ(failure(zip.bytes, "[Content_Types].xml"), Kind::damaged);
}

TEST(ZipArchive, SearchesPastASignatureInTheComment)
{
    // The length of 9 counts the signature's bytes in the literal. The false signature starts 34
    // bytes before the end; read as an end record, the zeros give it an empty comment and 22 bytes
    // in all, 12 short of the end of the package. It must be passed over for the real record
    // before it.
    const ZipPackage zip = standardPackage(std::string("note PK\x05\x06", 9) + std::string(30, '\0'));
    EXPECT_EQ(extractText(zip.bytes, body), bodyText);

    // The longest comment is still found; one byte more puts the record out of reach.
    const ZipPackage longest = standardPackage(std::string(65'535, 'c'));
    // 65,535 is the largest value that the record's 16-bit comment length can hold.
    EXPECT_EQ(extractText(longest.bytes, body), bodyText);
}

TEST(ZipArchive, RefusesADuplicatedName)
{
    const Bytes data = bytesOf(bodyText);
    // Both copies hold the same data and another member lies between them: the repeated name alone
    // is enough for a refusal, and the copies needn't be neighbours.
    EXPECT_EQ(failure(buildZip({{body, data, true}, {"x", data, false}, {body, data, true}}).bytes), Kind::damaged);
    // Names differ only in letter case: two distinct members.
    EXPECT_EQ(extractText(buildZip({{body, data, true}, {"Word/Document.xml", bytesOf("other"), false}}).bytes, body),
              bodyText);
}

TEST(ZipArchive, RefusesAPackageWithoutEntries)
{
    // Such a package has no members to list, yet it is reported as damaged and not as an empty
    // archive.
    EXPECT_EQ(failure(buildZip({}).bytes), Kind::damaged);
}

TEST(ZipArchive, MemberSizeIsJudgedBeforeInflating)
{
    const ZipPackage zip = standardPackage();
    // The body is 225 bytes long: a maximum of 225 lets it through, 224 doesn't.
    EXPECT_EQ(extractText(zip.bytes, body, bodyText.size()), bodyText);
    EXPECT_EQ(failure(zip.bytes, body, bodyText.size() - 1), Kind::memberTooLarge);

    // Too large wins over damage that would only show while inflating.
    ZipPackage garbled = standardPackage();
    // With its signature gone, the local header would be refused as damaged. Getting
    // memberTooLarge shows that the size in the central header is judged first.
    garbled.put32(garbled.local[0] + lSignature, 0);
    EXPECT_EQ(failure(garbled.bytes, body, bodyText.size() - 1), Kind::memberTooLarge);

    // ZIP64's marker size is never followed.
    ZipPackage zip64 = standardPackage();
    zip64.put32(zip64.central[0] + cUncompressed, 0xFFFFFFFF);
    // With the largest possible maximum, where std::size_t has 64 bits, the caller's limit would
    // let 0xFFFFFFFF through, so the refusal must come from the value itself.
    EXPECT_EQ(failure(zip64.bytes, body, std::numeric_limits<std::size_t>::max()), Kind::memberTooLarge);
}

TEST(ZipArchive, ZipBombsStayWithinTheCallersMaximum)
{
    // 16 MiB + 1 of zeros deflates to a few kilobytes.
    constexpr std::size_t maximum = 16'777'216;
    const ZipPackage honest = buildZip({{body, Bytes(maximum + 1, 0), true}});
    // Makes sure that the builder really compressed the zeros; otherwise this would be no test of
    // a small package with a huge member.
    ASSERT_LT(honest.bytes.size(), 64'000u);
    EXPECT_EQ(failure(honest.bytes, body, maximum), Kind::memberTooLarge);

    // The same stream under a header that claims a small size: inflating stops at the
    // claimed size + 1 bytes, whatever the stream would produce.
    ZipPackage lying = buildZip({{body, Bytes(maximum, 0), true}});
    // The claimed 1000 bytes pass the check against the maximum, and the real size equals the
    // maximum, so that limit would never trip. Only the claimed size can stop the inflating, after
    // 1001 bytes at most.
    lying.put32(lying.central[0] + cUncompressed, 1000);
    // The kind is `damaged`, not memberTooLarge, because the stream contradicts its header and the
    // declared size was acceptable.
    EXPECT_EQ(failure(lying.bytes, body, maximum), Kind::damaged);
}

TEST(ZipArchive, ReadsPackagesOfOtherWriters)
{
    // Fixtures that cover the variants built by hand above: both methods, a data descriptor and a
    // signature in the comment.
    for (const char* name : {"deflated", "stored", "data-descriptor", "comment-with-signature", "libreoffice-table-list"}) {
        const std::string path = std::string(HM_SOURCE_DIR) + "/tests/documents/fixtures/word/" + name + ".docx";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The extra parentheses around the first iterator keep this line from being read as a
        // function declaration.
        const Bytes package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string xml = extractText(package, body, 16'777'216);
        // The documents differ in content, so only the opening tag of the body is looked for.
        EXPECT_NE(xml.find("<w:body>"), std::string::npos) << name;
        // Shows that the package as a whole is accepted while a name it doesn't hold is still
        // refused.
        EXPECT_EQ(failure(package, "word/missing.xml"), Kind::damaged) << name;
    }
}

} // namespace
} // namespace hushmark
