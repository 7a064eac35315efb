// Secrets and custom formats through the whole protect pipeline: overlapping hits merge
// into one mask, and a secret never comes back in a reply.
#include "EngineTestSupport.h"

#include "core/engine/CustomFormat.h"
#include "core/engine/Redactor.h"

#include <gtest/gtest.h>

using namespace hushmark;
using namespace hushmark::testing;

namespace {

Protection protectSecrets(std::u16string_view text, const std::vector<GlossaryRule>& rules = {},
                          const std::vector<CustomFormat>& formats = {},
                          CategorySet enabled = CategorySet{Category::secret})
{
    return Redactor::protect(text, rules, enabled, {}, {}, formats, false, silentTagger());
}

bool mapsValueContaining(const Protection& p, std::u16string_view piece)
{
    for (const auto& [token, value] : p.mapping)
        if (value.find(piece) != std::u16string::npos) return true;
    return false;
}

} // namespace

TEST(SecretProtect, OverlappingGlossaryMatchBecomesOneSecret)
{
    // The inline value is "Falcon"; the glossary match "Falcon Corp" reaches past it.
    const std::u16string text = u"Config api_key: Falcon Corp today, Falcon Corp tomorrow";
    const Protection p = protectSecrets(text, {rule({u"Falcon Corp"}, ReplacementMode::code, u"BIRD")});
    EXPECT_EQ(p.text, u"Config api_key: [SECRET] today, BIRD tomorrow");
    EXPECT_EQ(p.sourceRanges.front(), (TextRange{16, 11}));
    EXPECT_EQ(p.findings.front().category, u"secret");
    // The reply gets the code name back, never the secret.
    EXPECT_EQ(p.restore(u"[SECRET] and BIRD"), u"[SECRET] and Falcon Corp");
}

TEST(SecretProtect, SecretHitsOfSeveralKindsMergeIntoOneMask)
{
    // Header value, bearer credential and token format all overlap: one mask.
    const std::u16string token = u"ghp_" + std::u16string(24, u'F');
    const std::u16string text = u"Authorization: Bearer " + token + u"\nnext line";
    const Protection p = protectSecrets(text);
    EXPECT_EQ(p.text, u"Authorization: [SECRET]\nnext line");
    EXPECT_EQ(p.count, 1);
    EXPECT_TRUE(p.mapping.empty());
    EXPECT_EQ(p.restore(p.text), p.text);
    EXPECT_FALSE(mapsValueContaining(p, token));
}

TEST(SecretProtect, CustomSecretFormatMergesWithWhatItOverlaps)
{
    const std::vector<CustomFormat> formats = {{CustomFormat::Kind::prefix, Category::secret, u"ACME-"}};
    const std::u16string text = u"Ticket ACME-Falcon-77 and Falcon alone.";
    const Protection p = protectSecrets(text, {rule({u"Falcon"}, ReplacementMode::code, u"BIRD")}, formats);
    EXPECT_EQ(p.text, u"Ticket [SECRET] and BIRD alone.");
    EXPECT_EQ(p.restore(u"[SECRET] BIRD"), u"[SECRET] Falcon");
    // Without the secret category the format is not searched.
    const Protection off = protectSecrets(text, {}, formats, CategorySet{Category::identifier});
    EXPECT_EQ(off.text, text);
}

TEST(SecretProtect, ProtectedTextIsNotMaskedAgain)
{
    const std::u16string text = u"password=hunter2x\nDB_PASSWORD: 'a b'\n";
    const Protection first = protectSecrets(text);
    EXPECT_EQ(first.text, u"password=[SECRET]\nDB_PASSWORD: '[SECRET]'\n");
    const Protection second = protectSecrets(first.text);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(second.text, first.text);
}
