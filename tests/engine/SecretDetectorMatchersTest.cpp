// The secret detector's hand matchers against the expressions they stand for: at every
// start of a table of tricky texts and of random texts built from the expression's own
// pieces and the characters whose category, code units or blank kind are unusual, both
// find the same match.
#include "core/engine/SecretDetector.h"
#include "core/engine/SecretMatchers.h"
#include "core/engine/Text.h"

#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using SecretMatchers::Verdict;

const icu::RegexPattern& expression(const char* name)
{
    static const std::vector<scan::PlannedPattern> all = SecretDetector::plannedPatterns();
    for (const scan::PlannedPattern& p : all)
        if (std::string(p.name) == name) return p.expression();
    throw std::runtime_error(name);
}

// A match's range, and whether the expression's first group took part in it where that
// counts; or none.
struct Found {
    bool decided = true;
    std::optional<TextRange> match;
    bool firstGroup = false;

    std::string shown() const
    {
        if (!match) return "none";
        return std::to_string(match->location) + "+" + std::to_string(match->length) + (firstGroup ? " (group 1)" : "");
    }
};

// A hand matcher's answer at a start, for a region that ends at `end`.
using ByHand = std::function<Found(std::u16string_view text, int32_t start, int32_t end)>;

// What lookingAt finds at each start of a region running to the text's end, or to every
// end after the start, as the planned scans run it; with firstGroup, whether the first
// group took part too. Returns how many were left undecided.
int expectSameAtEveryStart(const icu::RegexPattern& pattern, const ByHand& byHand,
                           const std::vector<std::u16string>& texts, bool everyEnd = false, bool firstGroup = false)
{
    int undecided = 0;
    int failures = 0;
    for (const std::u16string& text : texts) {
        const icu::UnicodeString view = text::alias(text);
        const std::unique_ptr<icu::RegexMatcher> m = plannedMatcher(pattern, view);
        const auto n = int32_t(text.size());
        for (int32_t start = 0; start < n; ++start) {
            for (int32_t end = everyEnd ? start : n; end <= n; ++end) {
                UErrorCode status = U_ZERO_ERROR;
                m->region(start, end, status);
                Found expected;
                if (m->lookingAt(status) && U_SUCCESS(status)) {
                    expected.match = text::groupRange(*m, 0);
                    expected.firstGroup = firstGroup && text::groupRange(*m, 1).has_value();
                }
                EXPECT_TRUE(U_SUCCESS(status));
                const Found found = byHand(text, start, end);
                if (!found.decided) ++undecided;
                if (!found.decided || found.shown() == expected.shown()) continue;
                ADD_FAILURE() << "at " << start << " to " << end << " of \"" << escaped(text) << "\": expression "
                              << expected.shown() << ", by hand " << found.shown();
                if (++failures == 5) return undecided;
            }
        }
    }
    return undecided;
}

Found fromVerdict(Verdict v, int32_t start)
{
    switch (v.kind) {
    case Verdict::Kind::match: return {true, TextRange{start, v.end - start}};
    case Verdict::Kind::none: return {};
    default: return {false};
    }
}

const std::u16string lead(1, char16_t(0xD800));
const std::u16string trail(1, char16_t(0xDC00));

TEST(SecretDetectorMatchers, KnownTokenAgreesWithItsExpression)
{
    // A known token's start in the middle of a run (ICU decides each start in turn).
    const ByHand byHand = [](std::u16string_view text, int32_t start, int32_t) {
        return fromVerdict(SecretMatchers::knownToken(text, start), start);
    };
    const std::vector<std::u16string> texts = {
        u"ghp_abcdefghijklmnopqrst ghp_abcdefghijklmnopqrs gho_ABCDEFGHIJKLMNOPQRST_ github_pat_abcdefghij0123456789",
        u"xoxb-123456789012 xoxb-12345678901 xapp-1-2-3-4-5-6-7 glpat-abcdefghijkl- npm_abcdefghijkl hf_abcdefghijkl",
        u"sk-abcdefghijklmnop sk-abcdefghijklmno sk_live_abcdefghijkl sk_live_abcdefghij-k rk_test_abcdefghijkl_",
        u"AKIAABCDEFGHIJKLMNOP AKIAABCDEFGHIJKLMNOPQ AKIAabcdefghijklmnop ASIA0123456789ABCDEF AKIAABCDEFGHIJKLMNO",
        u"AIzaabcdefghijklmnopqrstuvwxyz123456789 AIzaabcdefghijklmnopqrstuvwxyz12345678 AIza-bcdefghijklmnopqrstuvwxyz123456789-",
        u"SG.abcdefghijklmnop.abcdefghijklmnopqrstuvwx SG.abcdefghijklmnop.abcdefghijklmnopqrstuvw SG.abcdefghijklmno.x",
        u"GOCSPX-abcdefghijklmnop ya29.abcdefghijklmnop sl.abcdefghijklmnop. sl.abcdefghijklmnop.x pypi-abcdefghijkl",
        u"_ghp_abcdefghijklmnopqrst \u00E9ghp_abcdefghijklmnopqrst \u0301ghp_abcdefghijklmnopqrst \u0661ghp_abcdefghijklmnopqrst",
        u"ghp_abcdefghijklmnopqrst\u00E9 ghp_abcdefghijklmnopqrst\u0301 ghp_abcdefghijklmnopqrst\u0661 -ghp_abcdefghijklmnopqrst-",
        u"\U0001D400ghp_abcdefghijklmnopqrst ghp_abcdefghijklmnopqrst\U0001D400 \U0001F600ghp_abcdefghijklmnopqrst\U0001F600",
        lead + u"ghp_abcdefghijklmnopqrst" + trail + u" " + trail + u"sk-abcdefghijklmnop" + lead + u" shpat_abcdefghijkl.",
    };
    EXPECT_EQ(expectSameAtEveryStart(expression("knownToken"), byHand, texts), 0);
    std::vector<std::u16string> pieces = {
        u"ghp_", u"github_pat_", u"xoxb-", u"glpat-", u"npm_", u"hf_", u"sk-", u"sk_live_", u"rk_test_", u"AKIA", u"ASIA",
        u"AIza", u"GOCSPX-", u"ya29.", u"sl.", u"SG.", u"shpss_", u"abcdefghijkl", u"ABCDEFGHIJKLMNOP", u"0123456789",
        u"abcdefghijklmnopqrstuvwx", u"abc", u"A", u"1", u"_", u"-", u".", u"\u00E9", u"e\u0301", u"\u0661", u"\u00DF",
        u"\U0001D400", u"\U0001F600", lead, trail, u"\u212A"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u" ", u"\n", u"\u00A0", u"-", u"_", u".", u"="};
    EXPECT_EQ(expectSameAtEveryStart(expression("knownToken"), byHand, randomTexts(3401, 4000, pieces, gaps)), 0);
}

TEST(SecretDetectorMatchers, LinkAgreesWithItsExpression)
{
    const ByHand byHand = [](std::u16string_view text, int32_t start, int32_t end) {
        return Found{true, SecretMatchers::url(text, start, end)};
    };
    const std::u16string scheme31 = u"a" + std::u16string(30, u'b');
    const std::vector<std::u16string> texts = {
        u"see https://example.com/a?b=c#d, ftp://x, h://x, ab://, 1ab://x, a1+.-://x .ab://x -ab://x +ab://x",
        u"(https://example.com/x) <http://a.b/c> \"http://a\" 'http://a' `http://a` \u201Chttp://a\u201D \u2018http://a\u2019",
        scheme31 + u"://x " + scheme31 + u"b://x " + scheme31 + u"bb://x x" + scheme31 + u"://x",
        u"http://a\tb http://a\u00A0b http://a\u2003b http://a\u2028b http://a\u0085b http://a\u000Bb http://a\u001Cb",
        u"http://a\u200Bb http://a\u180Eb http://a\u3000b http://a\u202Fb http://a\u205Fb http://a\uFEFFb http://a\u1680b",
        u"http:// http:/x http:x http//x http://\u00E9 \u00E9http://x http://x\U0001F600y http://\U0001F600",
        u"http://a" + lead + u" http://" + trail + u"x " + lead + u"http://x " + trail + u"http://x http://x" + lead,
        u"a=http://x/?u=https://y http://x:8080/p@q:r//s HTTP://X Http://x\u00ABy\u00BB",
    };
    expectSameAtEveryStart(SecretDetector::linkExpression(), byHand, texts, true);
    const std::vector<std::u16string> pieces = {
        u"http", u"https", u"h", u"a1", u"x+y.z-w", scheme31, u"://", u":/", u":", u"/", u"//", u"?", u"#", u"@", u"=",
        u"&", u"example.com", u"<", u">", u"\"", u"'", u"`", u"\u201C", u"\u201D", u"\u2018", u"\u2019", u"\u00AB",
        u"\u00E9", u"e\u0301", u"\U0001F600", u"\U0001D400", lead, trail, u"1", u"-", u"."};
    const std::vector<std::u16string> gaps = {u"",       u"",       u"",       u"",       u" ",      u"\t",
                                              u"\n",     u"\u000B", u"\u000C", u"\r",     u"\u001C", u"\u001F",
                                              u"\u0085", u"\u00A0", u"\u1680", u"\u180E", u"\u2000", u"\u200A",
                                              u"\u200B", u"\u2028", u"\u2029", u"\u202F", u"\u205F", u"\u3000",
                                              u"\uFEFF"};
    expectSameAtEveryStart(SecretDetector::linkExpression(), byHand, randomTexts(8080, 4000, pieces, gaps));
}

TEST(SecretDetectorMatchers, AssignmentAgreesWithItsExpression)
{
    const ByHand byHand = [](std::u16string_view text, int32_t start, int32_t end) {
        const SecretMatchers::AssignmentVerdict v = SecretMatchers::assignment(text, start, end);
        Found found = fromVerdict(v.verdict, start);
        found.firstGroup = v.opensLine;
        return found;
    };
    const auto& expression = SecretDetector::assignmentExpression();
    const std::vector<std::u16string> texts = {
        u"api_key = x, API-KEY: y, api key=z, api    key=w, apikey:=v, my.api.key => u, a1.b2_c3-api_key ?= t",
        u"password: p passwd=1 pwd+=2 passphrase : 3 PASSWORT=4 password==5 password::=6 password=>7 password?:8",
        u"  export TOKEN=a\n\texport  auth_token=b\nexportpassword=c\nexport password\n=d\n\r\nsecret=e\r\nx secret=f",
        u"access_token=1 id token:2 oauth2token=3 oauth3token=4 authentication-token=5 bearer___token=6 bearer____token=7",
        u"client_secret=1 jwt.secret=2 secret_access_key=3 secret access key=4 secret-key=5 private key=6 shared access signature=7",
        u"connection_string=1 database_url=2 DB-URI=3 redis.dsn=4 mongodb_url=5 mongourl=6 account key=7 credentials=8",
        u"credential=1 sessionid=2 JSESSIONID=3 session_id=4 sharedaccesskey=5 shared_access_keys=6 xsessionid=7",
        u"dbPassword=1 myApiKey=2 AwsSecretAccessKey=3 githubAccessToken=4 Password=5 x1ClientSecret=6 1ConnectionString=7",
        u"dbpassword=1 DBPASSWORD=2 a" + std::u16string(47, u'b') + u"Password=3 a" + std::u16string(48, u'b') + u"Password=4",
        u"\"password\": 1, 'token' = 2, \"api_key' = 3, password\" = 4, \"password \"=5, password \"=6, \"\"password=7",
        u"a.b.c.d.e.f.password=1 a.b.c.d.e.f.g.password=2 " + std::u16string(32, u'a') + u"_password=3 " +
            std::u16string(33, u'a') + u"_password=4 a..password=5 .password=6 -password=7 _password=8",
        u"xpassword=1 password_=2 password.=3 pass word=4 password x=5 token token=6 api  key=7 api key key=8",
        u"password=\tx password=\u00A0x password\u00A0=x \u00E9password=x password=\u00E9 p\u00E1ssword=x",
        u"pa\u017Fsword=1 \u212Aey=2 api_\u212Aey=3 pa\u00DFwort=4 \u0301password=5 \u0661password=6 \U0001D400password=7",
        u"password\u2028=1\u2028password=2\u0085password=3\u000Bpassword=4 a\rpassword=5 \u24B6password=6",
    };
    expectSameAtEveryStart(expression, byHand, texts, true, true);
    const std::vector<std::u16string> pieces = {
        u"api", u"key", u"password", u"passwd", u"pwd", u"passphrase", u"passwort", u"access", u"auth",
        u"authentication", u"oauth2", u"id", u"token", u"client", u"secret", u"private", u"connection", u"string",
        u"database", u"db", u"mongo", u"mongodb", u"url", u"dsn", u"account", u"shared", u"signature",
        u"credentials", u"sessionid", u"jsessionid", u"export", u"ApiKey", u"Password", u"AccessToken", u"dbPassword",
        u"API", u"KEY", u"Token", u"x", u"a1", u"my", u"=", u":", u"?=", u"+=", u"==", u"=>", u"::=", u"?", u"+",
        u"\"", u"'", u".", u"_", u"-", u"1"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u"", u"_", u".", u"-", u" ", u" ", u"  ",
                                              u"\t", u"\n", u"\r\n", u"\r", u"__", u"_._", u"._-_", u", "};
    EXPECT_EQ(expectSameAtEveryStart(expression, byHand, randomTexts(4242, 6000, pieces, gaps), false, true), 0);
    std::vector<std::u16string> unusual = pieces;
    for (const char16_t* u : {u"\u017F", u"\u212A", u"\u00DF", u"\u00E9", u"\u0301", u"\u0661", u"\u00A0", u"\u2028",
                              u"\u0085", u"\u201C", u"\u201D", u"\u2018", u"\u2019", u"\U0001D400"})
        unusual.emplace_back(u);
    const std::vector<std::u16string> shortTexts = randomTexts(1717, 3000, unusual, gaps);
    expectSameAtEveryStart(expression, byHand, shortTexts, true, true);
}

TEST(SecretDetectorMatchers, WebTokenAgreesWithItsExpression)
{
    const ByHand byHand = [](std::u16string_view text, int32_t start, int32_t) {
        return fromVerdict(SecretMatchers::webToken(text, start), start);
    };
    const std::vector<std::u16string> texts = {
        u"Token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl, eyJabc.. eyJab.c.d eyJabc.d eyJabc.d.e. eyJabc.d.e.f",
        u"eyJabc.d.e.f.g eyJabc.d.e.f. eyJabc.d.e.f.g.h eyJabc.d.e..g eyJabc.d.e.f.g- eyJabc.d.e- xeyJabc.d.e -eyJabc.d.e",
        u"_eyJabc.d.e .eyJabc.d.e eyJabc.d.e.- eyJabc.d.e.f.g.- eyjabc.d.e EYJabc.d.e eyJ-_-.-.- eyJabc..e.f.g eyJ",
        u"\u00E9eyJabc.d.e eyJabc.d.e\u00E9 eyJabc.d.\u00E9 eyJabc\u0301.d.e \U0001D400eyJabc.d.e eyJabc.d.e.\U0001D400x",
        lead + u"eyJabc.d.e " + trail + u"eyJabc.d.e eyJabc.d.e" + lead + u" eyJabc.d.e." + trail,
    };
    EXPECT_EQ(expectSameAtEveryStart(expression("jwt"), byHand, texts), 0);
    const std::vector<std::u16string> pieces = {u"eyJ", u"eyJhbGciOiJIUzI1NiJ9", u"abc", u"a", u"Z9", u"_", u"-", u".",
                                                u".", u"..", u"x", u"\u00E9", u"\u0301", u"\U0001D400", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u".", u" ", u"\n", u"="};
    EXPECT_EQ(expectSameAtEveryStart(expression("jwt"), byHand, randomTexts(4531, 6000, pieces, gaps)), 0);
}

} // namespace
} // namespace hushmark
