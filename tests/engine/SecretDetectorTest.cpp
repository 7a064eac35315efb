// Samples are built from obviously fake characters; none is a real credential.
#include "core/engine/SecretDetector.h"
#include "core/engine/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hushmark;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

std::u16string u16(const std::string& s)
{
    return text::fromUtf8(s);
}

// Every hit's text, in the detector's order; checks the invariants of every hit.
std::vector<std::u16string> secrets(std::u16string_view text)
{
    std::vector<std::u16string> out;
    const text::Graphemes g(text);
    for (const RedactionCandidate& c : SecretDetector::find(text)) {
        EXPECT_TRUE(c.isAutomatic(Category::secret));
        EXPECT_EQ(c.evidence, RedactionCandidate::Evidence::structured);
        EXPECT_GE(c.range.length, 1);
        EXPECT_TRUE(g.isAligned(c.range));
        out.emplace_back(text::slice(text, c.range));
    }
    return out;
}

std::vector<std::u16string> secrets(const std::string& utf8)
{
    const std::u16string text = u16(utf8);
    return secrets(std::u16string_view(text));
}

std::vector<std::u16string> list(std::initializer_list<const char*> items)
{
    std::vector<std::u16string> out;
    for (const char* s : items) out.push_back(u16(s));
    return out;
}

// n characters cycling through "FAKE" and digits (upper-case letters and digits only).
std::string fakeUpper(size_t n)
{
    static const std::string cycle = "FAKE0123456789";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += cycle[i % cycle.size()];
    return s;
}

// n characters mixing cases and digits.
std::string fakeMixed(size_t n)
{
    static const std::string cycle = "FakeFAKEfake0000";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += cycle[i % cycle.size()];
    return s;
}

struct TokenFamily {
    const char* service;
    std::string token;     // shortest valid form
    std::string tooShort;  // one body character fewer
};

std::vector<TokenFamily> tokenFamilies()
{
    std::vector<TokenFamily> out;
    auto open = [&](const char* service, const std::string& prefix, size_t minBody) {
        out.push_back({service, prefix + fakeMixed(minBody), prefix + fakeMixed(minBody - 1)});
    };
    for (const char* p : {"ghp_", "gho_", "ghu_", "ghs_", "ghr_"}) open("GitHub", p, 20);
    open("GitHub fine-grained", "github_pat_", 20);
    for (const char* p : {"xoxb-", "xoxa-", "xoxp-", "xoxr-", "xoxs-", "xapp-"}) open("Slack", p, 12);
    for (const char* p : {"glpat-", "glrt-", "gldt-"}) open("GitLab", p, 12);
    open("PyPI", "pypi-", 12);
    open("npm", "npm_", 12);
    open("Hugging Face", "hf_", 12);
    for (const char* p : {"shpat_", "shpca_", "shppa_", "shpss_"}) open("Shopify", p, 12);
    open("OpenAI-style", "sk-", 16);
    for (const char* p : {"sk_live_", "sk_test_", "rk_live_", "rk_test_"}) open("Stripe", p, 12);
    for (const char* p : {"AKIA", "ASIA"})
        out.push_back({"AWS", p + fakeUpper(16), p + fakeUpper(15)});
    out.push_back({"Google API", "AIza" + fakeMixed(35), "AIza" + fakeMixed(34)});
    open("Google OAuth secret", "GOCSPX-", 16);
    open("Google OAuth access", "ya29.", 16);
    open("Dropbox", "sl.", 16);
    out.push_back({"SendGrid", "SG." + fakeMixed(16) + "." + fakeMixed(24),
                   "SG." + fakeMixed(16) + "." + fakeMixed(23)});
    return out;
}

} // namespace

TEST(SecretDetectorTokens, EveryFamilyInEveryContext)
{
    for (const TokenFamily& f : tokenFamilies()) {
        SCOPED_TRACE(f.service + (": " + f.token));
        const std::vector<std::u16string> alone = {u16(f.token)};
        // Keys and parameters here are neutral words, so only the token itself is found.
        EXPECT_EQ(secrets(f.token), alone);
        EXPECT_EQ(secrets("{\"deploy\": \"" + f.token + "\", \"n\": 1}"), alone) << "JSON";
        EXPECT_EQ(secrets("HOME=/root\nDEPLOY=" + f.token + "\nPATH=/bin\n"), alone) << "env file";
        EXPECT_EQ(secrets("2024-05-01T10:00:00Z INFO push ok with " + f.token + " (cached)"), alone) << "log";
        EXPECT_EQ(secrets("Der Zugangsschl\u00fcssel lautet " + f.token + ". Bitte nicht teilen."), alone)
            << "German sentence";
        const std::string url = "https://api.example.com/v1/items?from=" + f.token;
        EXPECT_EQ(secrets("GET " + url + " 200"), (std::vector{u16(f.token), u16(url)})) << "URL";

        EXPECT_THAT(secrets(f.tooShort), IsEmpty()) << "one character short";
        EXPECT_THAT(secrets("Der Schl\u00fcssel " + f.tooShort + " ist zu kurz."), IsEmpty());
        EXPECT_THAT(secrets("GET https://api.example.com/?from=" + f.tooShort), IsEmpty());
        EXPECT_THAT(secrets("x" + f.token), IsEmpty()) << "glued to a letter before";
        EXPECT_THAT(secrets("9" + f.token), IsEmpty()) << "glued to a digit before";
        EXPECT_THAT(secrets("_" + f.token), IsEmpty()) << "glued to an underscore before";
        EXPECT_THAT(secrets(f.token + "\u00e4"), IsEmpty()) << "glued to a letter after";
    }
}

TEST(SecretDetectorTokens, ExactLengthsAndLookalikes)
{
    // Fixed-length bodies: one character more is a different, longer word.
    EXPECT_THAT(secrets("AKIA" + fakeUpper(17)), IsEmpty());
    EXPECT_THAT(secrets("AIza" + fakeMixed(36)), IsEmpty());
    EXPECT_THAT(secrets("akia" + fakeUpper(16)), IsEmpty()) << "prefixes are case-sensitive";
    EXPECT_THAT(secrets("GHP_" + fakeMixed(30)), IsEmpty());
    // Prefixes of other services, or shapes that only look alike.
    EXPECT_THAT(secrets("ghx_" + fakeMixed(30)), IsEmpty());
    EXPECT_THAT(secrets("xoxz-" + fakeMixed(30)), IsEmpty());
    EXPECT_THAT(secrets("pk_live_" + fakeMixed(30)), IsEmpty());

    const std::vector<std::string> prose = {
        "Fixed in commit 3f786850e387550fdab836ed7e6dc881de23001b, see the sha256 "
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.",
        "Request 123e4567-e89b-12d3-a456-426614174000 failed after 3 retries.",
        "Upgrade from v1.2.3-beta.4 to 2.0.0-rc.1+build.5 (see CHANGELOG).",
        "The risk-assessment-2024-final-draft-v2 and the task-board are attached.",
        "Die Version 10.4.2 behebt den Fehler; die Pr\u00fcfsumme ist d41d8cd98f00b204e9800998ecf8427e.",
        "eyJhbGciOiJub25lIn0 alone is only a header, not a token.",
        "Key points: ship it; token counts went up (see the tokenizer notes).",
    };
    for (const auto& text : prose) EXPECT_THAT(secrets(text), IsEmpty()) << text;
}

TEST(SecretDetectorTokens, WebTokensAndBearer)
{
    const std::string jwt = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJmYWtlIn0.RkFLRS1TSUc";
    EXPECT_EQ(secrets("token " + jwt + "."), list({jwt.c_str()}));
    EXPECT_EQ(secrets("eyJhbGciOiJub25lIn0.eyJzdWIiOiJmYWtlIn0."), list({"eyJhbGciOiJub25lIn0.eyJzdWIiOiJmYWtlIn0."}))
        << "an unsigned token keeps its empty signature";
    const std::string jwe = "eyJhbGciOiJSU0EifQ.RkFLRQ.SVY.Q0lQSEVS.VEFH";
    EXPECT_EQ(secrets(jwe), list({jwe.c_str()}));
    EXPECT_THAT(secrets("a" + jwt), IsEmpty());

    EXPECT_EQ(secrets("use Bearer FAKE.tok-en~+/== now"), list({"FAKE.tok-en~+/=="}));
    EXPECT_EQ(secrets("BEARER\tabcd"), list({"abcd"}));
    EXPECT_THAT(secrets("Bearer abc"), IsEmpty()) << "too short";
    EXPECT_THAT(secrets("Bearer abcd==x"), IsEmpty()) << "padding must end the credential";
    EXPECT_THAT(secrets("Cupbearer abcdef"), IsEmpty());
}

TEST(SecretDetectorKeys, PrivateKeyBlocks)
{
    const std::string block = "-----BEGIN RSA PRIVATE KEY-----\nRkFLRQ==\n-----END RSA PRIVATE KEY-----";
    EXPECT_EQ(secrets("key:\n" + block + "\nafter"), list({block.c_str()}));
    const std::string pgp = "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nRkFLRQ\n-----END PGP PRIVATE KEY BLOCK-----";
    EXPECT_EQ(secrets(pgp), list({pgp.c_str()}));
    // Without its END line (or with the END of another label) the block runs to the end.
    const std::string open = "-----BEGIN OPENSSH PRIVATE KEY-----\nRkFLRQ\nRkFLRQ\n";
    EXPECT_EQ(secrets("start\n" + open), list({open.c_str()}));
    const std::string mismatched = "-----BEGIN EC PRIVATE KEY-----\nRkFLRQ\n-----END PRIVATE KEY-----\nmore";
    EXPECT_EQ(secrets(mismatched), list({mismatched.c_str()}));
    EXPECT_THAT(secrets("-----BEGIN PUBLIC KEY-----\nRkFLRQ\n-----END PUBLIC KEY-----"), IsEmpty());
    EXPECT_THAT(secrets("-----BEGIN CERTIFICATE-----\nRkFLRQ\n"), IsEmpty());
}

TEST(SecretDetectorAssignments, KeysAndValues)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> expected;
    };
    const std::vector<Case> cases = {
        {"password=hunter2x", list({"hunter2x"})},
        {"password=[SECRET]", {}},
        {"password=[SECRET]!", list({"[SECRET]!"})},
        {"password=abcdefgh", list({"abcdefgh"})},
        {"DB_PASSWORD: s3cr3t", list({"s3cr3t"})},
        {"my.app.api-key = v4lue", list({"v4lue"})},
        {"Api Key: v4lue", list({"v4lue"})},
        {"PASSWORT: geheim123", list({"geheim123"})},
        {"client_secret=abc123", list({"abc123"})},
        {"aws_secret_access_key = abc/def+ghi", list({"abc/def+ghi"})},
        {"REDIS_URL=redis://h:6379/0", list({"redis://h:6379/0"})},
        {"dbConnectionString=abc", list({"abc"})},
        {"stripeApiKey: abc", list({"abc"})},
        {"stripeapikeyx: abc", {}},
        {"credentials: abc", list({"abc"})},
        {"JSESSIONID=abc123", list({"abc123"})},
        {"mypassword=abc", {}},
        {"sub.password=abc", list({"abc"})},
        {".password=abc", {}},
        {"token_count=42", {}},
        {"tokenizer: bpe", {}},
        {"  \"password\": \"a b\\\"c\",", list({"a b\\\"c"})},
        {"\u201Cpassword\u201D: \u201Cgeheim wort\u201D", list({"geheim wort"})},
        {"password='it''s'", list({"it''s"})},
        {"password=\"unclosed value\nnext", list({"unclosed value"})},
        {"password=<abc def>", list({"abc def"})},
        {"password=`a b`", list({"a b"})},
        {"password=\u00ABa b\u00BB", list({"a b"})},
        {"password=", {}},
        {"password = ", {}},
        {"Set password=a\\ b c", list({"a\\ b"})},
        {"password=#abc #c", list({"#abc"})},
        {"password=ab#c", list({"ab#c"})},
        // Multi-character operators belong to the separator; the value after the whole
        // operator is taken, and operator characters alone are never a value.
        {"db_password := \"Tr0ub4dor3x\"", list({"Tr0ub4dor3x"})},
        {"TOKEN ::= \"abc123\"", list({"abc123"})},
        {"'password' => 'abc123',", list({"abc123"})},
        // A key that ends its line takes a value standing alone on the next one.
        {"Router admin password:\nV9x!qLm2#rT", list({"V9x!qLm2#rT"})},
        {"api_key =\r\n  \"q8Zk2vN5\"  \nnext", list({"q8Zk2vN5"})},
        {"password:\nPlease call me.\npassword:\n\nabc", {}},
        // A value never takes a closing bracket it did not open.
        {"items.map(secret => secret.id)", list({"secret.id"})},
        {"f(password=fn(a[0]){x}) ok", list({"fn(a[0]){x}"})},
        {"password==abc123", list({"abc123"})},
        {"API_KEY ?= abc123", list({"abc123"})},
        {"SECRET += abc123", list({"abc123"})},
        {"password :=", {}},
        {"password : = abc123", list({"= abc123"})},  // a line's key: blanks stay in the value
        {"Set password : = abc123", {}},
        {"password? abc", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secrets(std::string(c.text)), c.expected) << c.text;
        // The scan planned around separators finds what a scan of the whole text finds.
        const std::u16string text = u16(c.text);
        std::vector<std::u16string> whole;
        for (const RedactionCandidate& r : SecretDetector::find(text, scan::ScanMode::wholeText))
            whole.emplace_back(text::slice(text, r.range));
        EXPECT_EQ(whole, c.expected) << c.text;
    }
}

TEST(SecretDetectorAssignments, LineStartKeepsBlanksInlineStopsAtThem)
{
    EXPECT_EQ(secrets("  export API_TOKEN=a b, c  # a comment\nnext=1"), list({"a b, c"}));
    EXPECT_EQ(secrets("API_TOKEN=a b;c   \n"), list({"a b;c"}));
    EXPECT_EQ(secrets("Set API_TOKEN=a b, then go"), list({"a"}));
    EXPECT_EQ(secrets("Set API_TOKEN=a,b"), list({"a"}));
    EXPECT_EQ(secrets("Set API_TOKEN=a;b"), list({"a"}));
    // A key word inside a value already taken yields no second value.
    EXPECT_EQ(secrets("password=my_token=xyz"), list({"my_token=xyz"}));
    EXPECT_EQ(secrets("password=a token: b"), list({"a token: b"}));
    EXPECT_EQ(secrets("Set password=a token: b"), list({"a", "b"}));
    EXPECT_EQ(secrets("password=a\nsecret=b"), list({"a", "b"}));
}

TEST(SecretDetectorAssignments, Headers)
{
    // The header yields the rest of the line; the bearer expression the credential alone.
    EXPECT_EQ(secrets("Authorization: Bearer FAKEtoken.abc  # note\n"),
              list({"FAKEtoken.abc", "Bearer FAKEtoken.abc"}));
    EXPECT_EQ(secrets("curl -H 'Cookie: sid=abc; theme=dark' x"), list({"sid=abc; theme=dark"}));
    EXPECT_EQ(secrets("\"Set-Cookie\":\"sid=1; Path=/\""), list({"sid=1; Path=/"}));
    EXPECT_EQ(secrets("Proxy-Authorization: Basic RkFLRTpGQUtF"), list({"Basic RkFLRTpGQUtF"}));
    EXPECT_THAT(secrets("X-Authorization: x"), IsEmpty());
    EXPECT_THAT(secrets("authorization = x"), IsEmpty()) << "headers need a colon";
}

TEST(SecretDetectorUrls, CredentialsInAddresses)
{
    struct Case {
        const char* url;
        bool secret;
    };
    const std::vector<Case> cases = {
        {"https://user:pass@example.com/path", true},
        {"ftp://anon@files.example.com", true},
        {"https://hooks.slack.com/services/T0000/B0000/FAKEFAKE", true},
        {"https://HOOKS.SLACK.COM/services/T0/B0/X", true},
        {"https://hooks.slack.com/other/T0", false},
        {"https://discord.com/api/webhooks/123/FAKE", true},
        {"https://canary.discord.com/api/v10/webhooks/1/FAKE", true},
        {"https://ptb.discord.com/api/webhooks/1/FAKE", true},
        {"https://discordapp.com/api/webhooks/1/FAKE", true},
        {"https://discord.com/channels/1/2", false},
        {"https://evil.example/api/webhooks/1/x", false},
        {"https://s3.example.com/f.txt?X-Amz-Credential=FAKE%2F2024&X-Amz-Date=1", true},
        {"https://storage.example.com/o?x-goog-signature=abc", true},
        {"https://app.example.com/cb#access_token=abc&state=1", true},
        {"https://app.example.com/cb?%61ccess_token=abc", true},
        {"https://app.example.com/cb?%6Bey=abc", true},
        {"https://app.example.com/cb?%ZZkey=abc", false},
        {"https://app.example.com/cb?api-key=abc", true},
        {"https://app.example.com/cb?Client_Secret=abc", true},
        {"https://app.example.com/cb?page=2;sig=abc", true},
        {"https://app.example.com/cb?code=abc", true},
        {"https://app.example.com/cb?token=", false},
        {"https://app.example.com/cb?token&x=1", false},
        {"https://app.example.com/cb?page=2&sort=asc&q=token", false},
        {"https://app.example.com/token=abc", false},
        {"https://app.example.com/s/eyJhbGciOiJub25lIn0.eyJ4IjoxfQ.c2ln/view", true},
        {"https://app.example.com/s/npm_FakeFakeFake0", true},
    };
    for (const auto& c : cases) {
        const std::string text = "see " + std::string(c.url) + " now";
        // Query parameters named like keys are also assignments; only the address is checked here.
        if (c.secret) EXPECT_THAT(secrets(text), Contains(u16(c.url))) << c.url;
        else EXPECT_THAT(secrets(text), Not(Contains(u16(c.url)))) << c.url;
    }
    EXPECT_THAT(secrets("see https://app.example.com/cb?page=2&sort=asc now"), IsEmpty());
    EXPECT_EQ(secrets("https://u:p@example.com/"), list({"https://u:p@example.com/"}));
    // Punctuation the address took at its end stays part of the hit.
    EXPECT_EQ(secrets("(https://example.com/?sig=abc)."), list({"https://example.com/?sig=abc)."}));
}

TEST(SecretDetectorConnectionStrings, OnlyWithACredential)
{
    const std::string sql = "Server=db.local;Database=shop;User Id=sa;Password=hunter2x";
    EXPECT_THAT(secrets("conn " + sql + ";"), Contains(u16(sql))) << "a final semicolon is left out";
    EXPECT_THAT(secrets("conn " + sql), Contains(u16("hunter2x"))) << "the assignment hit stays";
    const std::string azure =
        "DefaultEndpointsProtocol=https;AccountName=fake;AccountKey=RkFLRQ==;EndpointSuffix=core.example.net";
    EXPECT_THAT(secrets(azure), Contains(u16(azure)));
    const std::string bus = "Endpoint=sb://fake.example.net/;SharedAccessKeyName=root;SharedAccessKey=RkFLRQ=";
    EXPECT_THAT(secrets(bus), Contains(u16(bus)));
    EXPECT_THAT(secrets("Server=db.local;Database=shop;Trusted_Connection=True"), IsEmpty());
    EXPECT_THAT(secrets("Data Source=db;Initial Catalog=x"), IsEmpty());
    EXPECT_THAT(secrets("Database=shop;Pwd=x"), Contains(u16("Database=shop;Pwd=x")));
}

TEST(SecretDetectorRanges, WholeCharactersAndSurrogates)
{
    // A hit that would split a character widens over it.
    const std::u16string jwt = u"eyJhbGciOiJub25lIn0.eyJzdWIiOiJmYWtlIn0.RkFLRS1TSUc";
    const std::u16string marked = jwt + u"\u0301 x";
    EXPECT_EQ(secrets(std::u16string_view(marked)), std::vector<std::u16string>{jwt + u"\u0301"});
    const std::u16string afterMark = u"Set password=\u0301abc x";
    EXPECT_EQ(secrets(std::u16string_view(afterMark)), std::vector<std::u16string>{u"=\u0301abc"});
    const std::u16string emoji = u"Set password=ab\U0001F511cd rest";
    EXPECT_EQ(secrets(std::u16string_view(emoji)), std::vector<std::u16string>{u"ab\U0001F511cd"});
    EXPECT_THAT(secrets(std::u16string_view(u"")), IsEmpty());
}

// The planned places are gathered in pieces of the text and, where it is ASCII, eight units
// at a time; a secret at every offset in such a run, after every kind of character, is
// found as the whole-text scan finds it.
TEST(SecretDetectorPlaces, EveryOffsetAndNeighbourAgreesWithWholeText)
{
    const std::vector<std::u16string> secretTexts = {
        u"Authorization: Bearer abcdefgh1234", u"Set-Cookie: id=abc", u"\"cookie\" : x", u"bearer\u00A0abcd=",
        u"Server=db;Password=hunter2", u"Data \u00A0 Source = x; Pwd=y", u"\u017Fet-cookie: a", u"HOST =h;pwd=x;",
        u"ghp_abcdefghijklmnopqrstuvwxyz12", u"sk-abcdefghijklmnop1234", u"AKIAABCDEFGHIJKLMNOP",
        u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", u"https://u:p@example.com/x", u"api_key = \"abc\"",
        u"-----BEGIN RSA PRIVATE KEY-----\nabc\n-----END RSA PRIVATE KEY-----"};
    const std::vector<std::u16string> neighbours = {
        u"", u" ", u"x", u"1", u"_", u"\u00E9", u"e\u0301", u"\U0001D400", u"\U0001F600", u"\n", u"\"", u"\u00A0",
        std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00))};
    auto ranges = [](std::u16string_view text, scan::ScanMode mode) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const RedactionCandidate& c : SecretDetector::find(text, mode)) out.emplace_back(c.range.location, c.range.length);
        return out;
    };
    std::u16string all;
    for (int offset = 0; offset < 10; ++offset)
        for (const std::u16string& before : neighbours)
            for (const std::u16string& secret : secretTexts) {
                const std::u16string text = std::u16string(size_t(offset), u'.') + before + secret + before + u" tail";
                EXPECT_EQ(ranges(text, scan::ScanMode::planned), ranges(text, scan::ScanMode::wholeText))
                    << text::toUtf8(text);
                all += text + u"\n";
            }
    ASSERT_GT(all.size(), 16u * 1024u) << "long enough to be shared out among threads";
    const auto planned = ranges(all, scan::ScanMode::planned);
    EXPECT_GT(planned.size(), 1000u);
    EXPECT_EQ(planned, ranges(all, scan::ScanMode::wholeText));
}
