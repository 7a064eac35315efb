#include "engine/ContactPatterns.h"

#include "engine/PatternScan.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <string>

namespace hushmark::ContactPatterns {

namespace {

using Evidence = RedactionCandidate::Evidence;

const icu::RegexPattern& ipv4()
{
    static const std::unique_ptr<icu::RegexPattern> pattern =
        text::compileBuiltin(uR"re((?<![\w.])(?:\d{1,3}\.){3}\d{1,3}(?!\w|\.\d))re");
    return *pattern;
}

// At least two colons; an IPv4 tail is allowed.
const icu::RegexPattern& ipv6()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(
        uR"re((?i)(?<![\w:])(?=[a-f0-9:]{0,40}:[a-f0-9:]{0,40}:)[a-f0-9:]{2,39}(?:\.\d{1,3}){0,3}(?![\w:]))re");
    return *pattern;
}

const icu::RegexPattern& spoken()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(
        uR"re((?i)(?<![\w.+-])[\w.+-]{1,64}\h+(?:at|\u00E4t|\[at\]|\(at\))\h+[\w-]{1,63}(?:\h+(?:dot|punkt|\[dot\]|\(dot\))\h+[\w-]{1,63}){1,5}(?![\w-]))re");
    return *pattern;
}

// The strict textual forms only: dotted decimal with four parts from 0 to 255 (no
// leading zeros), or an RFC 4291 IPv6 text form. \d also matches digits of other
// scripts, which inet_pton must never see.
bool isIPAddress(std::u16string_view s)
{
    std::string ascii;
    ascii.reserve(s.size());
    for (char16_t c : s) {
        if (c == 0 || c >= 0x80) return false;
        ascii.push_back(char(c));
    }
    in_addr v4;
    if (inet_pton(AF_INET, ascii.c_str(), &v4) == 1) return true;
    in6_addr v6;
    return inet_pton(AF_INET6, ascii.c_str(), &v6) == 1;
}

} // namespace

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled)
{
    std::vector<RedactionCandidate> out;
    const bool ip = enabled.contains(Category::ip);
    const bool email = enabled.contains(Category::email);
    if (!ip && !email) return out;
    scan::ClusterAligner align(text);
    const TextRange whole{0, int32_t(text.size())};
    if (ip) {
        for (const icu::RegexPattern* pattern : {&ipv4(), &ipv6()})
            scan::forEachMatch(*pattern, text, whole, [&](icu::RegexMatcher& m) {
                auto r = text::groupRange(m);
                if (r && isIPAddress(text::slice(text, *r)))
                    out.push_back(RedactionCandidate::automatic(align(*r), Category::ip, Evidence::structured));
            });
    }
    if (email) {
        scan::forEachMatch(spoken(), text, whole, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m))
                out.push_back(RedactionCandidate::automatic(align(*r), Category::email, Evidence::structured));
        });
    }
    return out;
}

} // namespace hushmark::ContactPatterns
