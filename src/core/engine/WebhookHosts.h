// The hosts whose webhook addresses count as secrets even without a credential in
// the query: a webhook address is itself the credential. Kept in one place so the
// list can follow the services when they add hosts; the paths stay in SecretDetector.
#pragma once

#include <array>
#include <string_view>

namespace hushmark::WebhookHosts {

// Incoming webhooks, under "/services/".
inline constexpr std::u16string_view slack = u"hooks.slack.com";

// Main host, former host and the hosts of the two preview builds, under "/api/…/webhooks/".
inline constexpr std::array<std::u16string_view, 4> discord = {
    u"discord.com", u"discordapp.com", u"ptb.discord.com", u"canary.discord.com"};

} // namespace hushmark::WebhookHosts
