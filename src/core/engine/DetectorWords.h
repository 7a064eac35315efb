// The word tables of the pattern detectors. Each expression's alternation and its
// planner's word set are built from these (WordTable.h), and the tests hold every word
// against both. Internal to the engine.
#pragma once

#include "core/engine/WordTable.h"

namespace hushmark::DetectorWords {

using scan::FullStop;
using scan::TableWord;

// The words a German street name ends in, glued or not ("Hauptstr.", "Am Ring").
inline constexpr TableWord germanStreets[] = {
    {u"stra\u00DFe"}, {u"strasse"}, {u"str", FullStop::required}, {u"allee"}, {u"weg"}, {u"platz"},
    {u"ring"}, {u"gasse"}, {u"ufer"}, {u"damm"}, {u"steig"}, {u"chaussee"}, {u"markt"}, {u"promenade"}};

// The street types after an English street name.
inline constexpr TableWord englishStreets[] = {
    {u"street"}, {u"st", FullStop::optional}, {u"avenue"}, {u"ave", FullStop::optional}, {u"road"},
    {u"rd", FullStop::optional}, {u"boulevard"}, {u"blvd", FullStop::optional}, {u"lane"},
    {u"ln", FullStop::optional}, {u"drive"}, {u"dr", FullStop::optional}, {u"court"},
    {u"ct", FullStop::optional}, {u"way"}, {u"place"}, {u"pl", FullStop::optional}, {u"terrace"},
    {u"circle"}, {u"trail"}, {u"highway"}, {u"square"}};

// English and German month names and their abbreviations.
inline constexpr TableWord months[] = {
    {u"january"}, {u"januar"}, {u"jan", FullStop::optional},
    {u"february"}, {u"februar"}, {u"feb", FullStop::optional},
    {u"march"}, {u"mar", FullStop::optional}, {u"m\u00E4rz"}, {u"m\u00E4r", FullStop::optional},
    {u"april"}, {u"apr", FullStop::optional},
    {u"may"}, {u"mai"},
    {u"june"}, {u"juni"}, {u"jun", FullStop::optional},
    {u"july"}, {u"juli"}, {u"jul", FullStop::optional},
    {u"august"}, {u"aug", FullStop::optional},
    {u"september"}, {u"sept", FullStop::required}, {u"sep", FullStop::optional},
    {u"october"}, {u"oct", FullStop::optional}, {u"oktober"}, {u"okt", FullStop::optional},
    {u"november"}, {u"nov", FullStop::optional},
    {u"december"}, {u"dec", FullStop::optional}, {u"dezember"}, {u"dez", FullStop::optional}};

// Well-known top-level domains: a host name ending in one is a link without a scheme.
inline constexpr TableWord topLevelDomains[] = {
    {u"app"}, {u"asia"}, {u"agency"}, {u"art"}, {u"biz"}, {u"blog"}, {u"cat"}, {u"cloud"}, {u"club"},
    {u"com"}, {u"community"}, {u"consulting"}, {u"coop"}, {u"design"}, {u"dev"}, {u"digital"},
    {u"edu"}, {u"events"}, {u"finance"}, {u"foundation"}, {u"gov"}, {u"group"}, {u"health"},
    {u"info"}, {u"international"}, {u"jobs"}, {u"law"}, {u"link"}, {u"live"}, {u"media"}, {u"mil"},
    {u"mobi"}, {u"museum"}, {u"name"}, {u"net"}, {u"news"}, {u"online"}, {u"org"}, {u"page"},
    {u"photography"}, {u"press"}, {u"pro"}, {u"shop"}, {u"site"}, {u"social"}, {u"solutions"},
    {u"space"}, {u"store"}, {u"studio"}, {u"support"}, {u"systems"}, {u"tech"}, {u"technology"},
    {u"tel"}, {u"today"}, {u"tools"}, {u"top"}, {u"trade"}, {u"travel"}, {u"website"}, {u"work"},
    {u"world"}, {u"xyz"}, {u"zone"},
    {u"ae"}, {u"ai"}, {u"ar"}, {u"at"}, {u"au"}, {u"be"}, {u"br"}, {u"ca"}, {u"ch"}, {u"cl"}, {u"cn"},
    {u"co"}, {u"cz"}, {u"de"}, {u"dk"}, {u"es"}, {u"eu"}, {u"fi"}, {u"fm"}, {u"fr"}, {u"gr"}, {u"hk"},
    {u"hu"}, {u"id"}, {u"ie"}, {u"il"}, {u"in"}, {u"io"}, {u"is"}, {u"it"}, {u"jp"}, {u"kr"}, {u"li"},
    {u"lu"}, {u"me"}, {u"mx"}, {u"nl"}, {u"no"}, {u"nz"}, {u"ph"}, {u"pl"}, {u"pt"}, {u"ro"}, {u"ru"},
    {u"se"}, {u"sg"}, {u"sk"}, {u"tr"}, {u"tv"}, {u"tw"}, {u"ua"}, {u"uk"}, {u"us"}, {u"vn"}, {u"za"}};

// Labels before a value ("Anschrift:", "Card No. 4111 …", "Tel.: …").
inline constexpr TableWord addressLabels[] = {
    {u"address"}, {u"street address"}, {u"anschrift"}, {u"adresse"}, {u"wohnort"}};
inline constexpr TableWord cardLabels[] = {
    {u"card number"}, {u"card no", FullStop::optional}, {u"card"}, {u"credit card number"},
    {u"credit card"}, {u"debit card number"}, {u"debit card"}, {u"kreditkartennummer"},
    {u"kreditkarten"}};
inline constexpr TableWord phoneLabels[] = {
    {u"phone number"}, {u"phone"}, {u"telephone"}, {u"tel", FullStop::optional}, {u"mobile"},
    {u"cell"}, {u"fax"}, {u"telefonnummer"}, {u"telefon"}, {u"handynummer"}, {u"handy"},
    {u"mobilnummer"}, {u"mobil"}};

// Identifier labels of one word ("Kundennummer 12345").
inline constexpr TableWord identifierWords[] = {
    {u"ssn"}, {u"id"}, {u"steuernummer"}, {u"sozialversicherungsnummer"}, {u"versicherungsnummer"},
    {u"rentenversicherungsnummer"}, {u"personalausweisnummer"}, {u"personalausweis"},
    {u"ausweisnummer"}, {u"f\u00FChrerscheinnummer"}, {u"reisepassnummer"}, {u"personalnummer"},
    {u"mitarbeiternummer"}, {u"kundennummer"}, {u"kontonummer"}, {u"auftragsnummer"},
    {u"bestellnummer"}, {u"sendungsnummer"}, {u"liefernummer"}, {u"rechnungsnummer"},
    {u"vorgangsnummer"}, {u"vertragsnummer"}, {u"mitgliedsnummer"}, {u"patientennummer"},
    {u"matrikelnummer"}, {u"aktenzeichen"}};
// Identifier labels that take one of the number words after white space ("Order no. 5").
inline constexpr TableWord numberedIdentifiers[] = {
    {u"employee"}, {u"personnel"}, {u"customer"}, {u"client"}, {u"account"}, {u"order"},
    {u"shipment"}, {u"consignment"}, {u"tracking"}, {u"delivery"}, {u"case"}, {u"reference"},
    {u"patient"}, {u"record"}, {u"member"}, {u"policy"}, {u"student"}, {u"passport"}, {u"vat"},
    {u"identification"}};
inline constexpr TableWord numberWords[] = {{u"id"}, {u"number"}, {u"no", FullStop::optional}};

// The services' published token prefixes, case-sensitive, each with the expression of
// what must follow it.
struct KnownToken {
    std::u16string_view prefix;
    std::u16string_view body;
};

// "{n}" and a possessive "*+" rather than "{n,}+": the same matches, and ICU runs a
// possessive star over a set in one tight loop instead of counting each character.
inline constexpr std::u16string_view longWordBody = uR"re([A-Za-z0-9_]{20}[A-Za-z0-9_]*+)re";
inline constexpr std::u16string_view tokenBody12 = uR"re([A-Za-z0-9_-]{12}[A-Za-z0-9_-]*+)re";
inline constexpr std::u16string_view tokenBody16 = uR"re([A-Za-z0-9_-]{16}[A-Za-z0-9_-]*+)re";
inline constexpr std::u16string_view wordBody12 = uR"re([A-Za-z0-9_]{12}[A-Za-z0-9_]*+)re";
inline constexpr std::u16string_view awsKeyBody = uR"re([A-Z0-9]{16})re";

inline constexpr KnownToken knownTokens[] = {
    {u"ghp_", longWordBody}, {u"gho_", longWordBody}, {u"ghu_", longWordBody}, {u"ghs_", longWordBody},
    {u"ghr_", longWordBody}, {u"github_pat_", longWordBody},
    {u"xoxa-", tokenBody12}, {u"xoxb-", tokenBody12}, {u"xoxp-", tokenBody12}, {u"xoxr-", tokenBody12},
    {u"xoxs-", tokenBody12}, {u"xapp-", tokenBody12},
    {u"glpat-", tokenBody12}, {u"glrt-", tokenBody12}, {u"gldt-", tokenBody12},
    {u"pypi-", tokenBody12}, {u"npm_", tokenBody12}, {u"hf_", tokenBody12},
    {u"shpat_", tokenBody12}, {u"shpca_", tokenBody12}, {u"shppa_", tokenBody12}, {u"shpss_", tokenBody12},
    {u"sk-", tokenBody16},
    {u"sk_live_", wordBody12}, {u"sk_test_", wordBody12}, {u"rk_live_", wordBody12}, {u"rk_test_", wordBody12},
    {u"AKIA", awsKeyBody}, {u"ASIA", awsKeyBody},
    {u"AIza", uR"re([A-Za-z0-9_-]{35})re"},
    {u"GOCSPX-", tokenBody16}, {u"ya29.", tokenBody16}, {u"sl.", tokenBody16},
    {u"SG.", uR"re([A-Za-z0-9_-]{16}[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]{24}[A-Za-z0-9_-]*+)re"},
};

} // namespace hushmark::DetectorWords
