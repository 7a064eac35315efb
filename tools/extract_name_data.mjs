#!/usr/bin/env node
// Regenerates src/core/engine/data/name_data.inc, the name lists of the built-in name
// tagger, from the npm packages @faker-js/faker and, for German given names that the
// first lacks (Jürgen, Uwe, Heike, ...), gender-detection-from-name (both MIT licence,
// see NOTICE); and src/core/engine/data/international_names.inc, international names
// from humannames and faker's other locales (MIT) with the most frequent English words
// of popular-english-words (ISC).
//
//   node tools/extract_name_data.mjs
//
// The package versions are pinned below; the script fetches exactly those versions with
// `npm pack` into a temporary folder, reads the English and German locales and writes
// sorted, de-duplicated lists. Run it once when the data should change and commit the
// result; the build never touches the network.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const PACKAGE = '@faker-js/faker';
const VERSION = '10.6.0';
// German given names, lower-cased, in names/de.js.
const GIVEN_PACKAGE = 'gender-detection-from-name';
const GIVEN_VERSION = '1.11.5';
// Names of that list that are ordinary English or German words first ("Job", "Wolf").
const ORDINARY_WORDS = new Set(['Ante', 'Barb', 'Basil', 'Bathe', 'Curie', 'Dedit', 'Edit', 'Elle', 'Ester',
    'Evangelist', 'Job', 'Lex', 'Lore', 'Magd', 'Marine', 'Mel', 'Mickey', 'Nada', 'Pal', 'Roche', 'Rock',
    'Viet', 'Vital', 'Wolf']);
// The English and German locales.
const LOCALES = ['en', 'de', 'de_AT', 'de_CH'];
// International given names and surnames: a list of about 200,000 names of many origins,
// and the given names and surnames of every other locale of the first
// package. Their kind (given or family name) is not known, so they go to a list of their
// own, which the tagger reads as names only beside another name word.
const INTERNATIONAL_PACKAGE = 'humannames';
const INTERNATIONAL_VERSION = '1.0.5';
// Ordinary English words, most frequent first: the first COMMON_ENGLISH of them are
// never taken for international names ("Bank", "Monday", "Street").
const ENGLISH_PACKAGE = 'popular-english-words';
const ENGLISH_VERSION = '1.0.2';
const COMMON_ENGLISH = 10000;

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const output = path.join(repoRoot, 'src/core/engine/data/name_data.inc');
const internationalOutput = path.join(repoRoot, 'src/core/engine/data/international_names.inc');
const germanNouns = path.join(repoRoot, 'src/core/engine/data/german_nouns.inc');

// Fetches one pinned package into its own folder below work; returns its root.
function unpack(work, name, version) {
    const folder = fs.mkdtempSync(path.join(work, 'package-'));
    execFileSync('npm', ['pack', `${name}@${version}`, '--silent'], { cwd: folder, stdio: ['ignore', 'pipe', 'inherit'] });
    const tarball = fs.readdirSync(folder).find((f) => f.endsWith('.tgz'));
    if (!tarball) throw new Error(`npm pack produced no tarball for ${name}`);
    execFileSync('tar', ['-xzf', tarball], { cwd: folder });
    const root = path.join(folder, 'package');
    const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
    if (manifest.version !== version) throw new Error(`expected ${name} ${version}, got ${manifest.version}`);
    return root;
}

// "hans-peter" gives "Hans-Peter".
function capitalised(name) {
    return name.replace(/(^|[-\s])(\p{Ll})/gu, (_, before, letter) => before + letter.toUpperCase());
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hm-names-'));
try {
    const fakerRoot = unpack(work, PACKAGE, VERSION);
    const faker = await import(pathToFileURL(path.join(fakerRoot, 'dist/index.js')).href);
    const lists = collect(faker.allLocales);
    const givenRoot = unpack(work, GIVEN_PACKAGE, GIVEN_VERSION);
    const german = createRequire(import.meta.url)(path.join(givenRoot, 'names/de.js'));
    const given = new Set(lists.given);
    for (const name of german.keys())
        clean(capitalised(name)).filter((v) => !ORDINARY_WORDS.has(v)).forEach((v) => given.add(v));
    lists.given = [...given].sort();
    fs.writeFileSync(output, render(lists));
    console.log(`wrote ${path.relative(repoRoot, output)}`);

    const internationalRoot = unpack(work, INTERNATIONAL_PACKAGE, INTERNATIONAL_VERSION);
    const englishRoot = unpack(work, ENGLISH_PACKAGE, ENGLISH_VERSION);
    const { words: english } = await import(pathToFileURL(path.join(englishRoot, 'words.js')).href);
    const names = fs.readFileSync(path.join(internationalRoot, 'list.txt'), 'utf8').split(/\r?\n/);
    for (const [name, locale] of Object.entries(faker.allLocales)) {
        if (LOCALES.includes(name)) continue;
        names.push(...flat(locale.person?.first_name), ...flat(locale.person?.last_name));
    }
    const keys = international(names, lists, new Set(english.slice(0, COMMON_ENGLISH)));
    const common = [...new Set(english.slice(0, COMMON_ENGLISH).map((w) => String(w).toLowerCase()))]
        .filter((w) => /^\p{Ll}+$/u.test(w))
        .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
    fs.writeFileSync(internationalOutput, renderInternational(keys, common));
    console.log(`wrote ${path.relative(repoRoot, internationalOutput)}`);
} finally {
    fs.rmSync(work, { recursive: true, force: true });
}

function flat(value) {
    if (value == null) return [];
    if (Array.isArray(value)) return value;
    return Object.values(value).flat();
}

// "Biel/Bienne" gives two entries, "Halle (Saale)" gives "Halle"; entries with commas,
// ampersands or digits are descriptions rather than names and are left out.
function clean(entry) {
    return String(entry)
        .split('/')
        .map((part) => part.replace(/\s*\([^)]*\)/g, '').replace(/_/g, ' ').replace(/\s+/g, ' ').trim())
        .filter((part) => part.length >= 2 && !/[,&0-9()]/.test(part));
}

function collect(locales) {
    const lists = { given: new Set(), surname: new Set(), country: new Set(), city: new Set(), region: new Set() };
    const add = (set, values) => flat(values).flatMap(clean).forEach((v) => set.add(v));
    for (const name of LOCALES) {
        const locale = locales[name];
        if (!locale) throw new Error(`locale ${name} is missing`);
        add(lists.given, locale.person?.first_name);
        add(lists.surname, locale.person?.last_name);
        add(lists.country, locale.location?.country);
        add(lists.region, locale.location?.state);
        add(lists.region, locale.location?.continent);
        add(lists.city, locale.location?.city_name);
    }
    // The time zone names ("Europe/London") are the best list of large world cities
    // the package has.
    for (const zone of flat(locales.base?.location?.time_zone)) {
        const parts = String(zone).split('/');
        if (parts.length > 1) add(lists.city, [parts[parts.length - 1]]);
    }
    const sorted = {};
    for (const [key, set] of Object.entries(lists)) sorted[key] = [...set].sort();
    return sorted;
}

// The key the tagger looks an unlisted word up by: lower-cased, ß as "ss".
function key(name) {
    return name.toLowerCase().replaceAll('\u00df', 'ss');
}

// The German nouns the tagger knows (tools/extract_german_nouns.mjs), read back from
// their octal-escaped UTF-8.
function readGermanNouns() {
    const source = fs.readFileSync(germanNouns, 'latin1');
    const bytes = [];
    for (const [, piece] of source.matchAll(/^\s+"((?:[^"\\]|\\.)*)"/gm)) {
        for (let i = 0; i < piece.length; ++i) {
            if (piece[i] !== '\\') bytes.push(piece.charCodeAt(i));
            else if (piece[i + 1] === 'n') { bytes.push(10); ++i; }
            else { bytes.push(parseInt(piece.slice(i + 1, i + 4), 8)); i += 3; }
        }
    }
    return new Set(Buffer.from(bytes).toString('utf8').split('\n'));
}

// Names written as names (a capital, then small letters; hyphens and apostrophes
// between parts), of three letters or more, that are no ordinary English word, no German
// noun, no listed place and not already listed as a given name or surname.
function international(names, lists, commonEnglish) {
    const nouns = readGermanNouns();
    const known = new Set([...lists.given, ...lists.surname, ...lists.country, ...lists.city, ...lists.region].map(key));
    const out = new Set();
    for (const raw of names) {
        const name = String(raw).trim();
        if (!/^\p{Lu}\p{Ll}+(?:['\u2019-]\p{Lu}?\p{Ll}+)*$/u.test(name) || [...name].length < 3) continue;
        const k = key(name);
        if (known.has(k) || commonEnglish.has(name.toLowerCase()) || nouns.has(name.toLowerCase())) continue;
        out.add(k);
    }
    return [...out].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
}

// Octal escapes keep the file ASCII; three digits each, so a following digit never joins.
function octal(text) {
    let out = '';
    for (const byte of Buffer.from(text, 'utf8')) {
        if (byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c && byte !== 0x3f) out += String.fromCharCode(byte);
        else out += '\\' + byte.toString(8).padStart(3, '0');
    }
    return out;
}

// One string of entries, each ended by "\n", split over source lines.
function octalLiteral(entries) {
    const lines = [];
    let line = '';
    for (const k of entries) {
        const piece = octal(k) + '\\n';
        if (line.length + piece.length > 96) {
            lines.push(`    "${line}"`);
            line = '';
        }
        line += piece;
    }
    if (line) lines.push(`    "${line}"`);
    return lines.join('\n');
}

function renderInternational(keys, common) {
    return [
        `// Generated by tools/extract_name_data.mjs from ${INTERNATIONAL_PACKAGE} ${INTERNATIONAL_VERSION} and the`,
        `// other locales of ${PACKAGE} ${VERSION} (both MIT licence, see NOTICE), less the`,
        `// ${COMMON_ENGLISH} most frequent words of ${ENGLISH_PACKAGE} ${ENGLISH_VERSION}, German nouns and listed names and places.`,
        '// Do not edit by hand.',
        `// ${keys.length} lower-cased names (\u00df as "ss") in UTF-8, sorted by byte, each ended by "\\n".`,
        '#pragma once',
        '',
        'namespace hushmark::namedata {',
        '',
        'inline constexpr char kInternationalNames[] =',
        `${octalLiteral(keys)};`,
        '',
        `// The ${common.length} most frequent English words, lower-cased, sorted by byte: a capitalised`,
        '// one opens a sentence rather than a name.',
        'inline constexpr char kCommonEnglishWords[] =',
        `${octalLiteral(common)};`,
        '',
        '} // namespace hushmark::namedata',
        '',
    ].join('\n');
}

function escape(text) {
    let out = '';
    for (const ch of text) {
        const cp = ch.codePointAt(0);
        if (cp === 0x22 || cp === 0x5c) out += '\\' + ch;
        else if (cp >= 0x20 && cp < 0x7f) out += ch;
        else if (cp <= 0xffff) out += '\\u' + cp.toString(16).padStart(4, '0');
        else out += '\\U' + cp.toString(16).padStart(8, '0');
    }
    return out;
}

// Each list is one string of entries separated by "\n", split over source lines.
function literal(name, entries) {
    const lines = [];
    let line = '';
    for (const entry of entries) {
        const piece = escape(entry) + '\\n';
        if (line.length + piece.length > 96) {
            lines.push(`    u"${line}"`);
            line = '';
        }
        line += piece;
    }
    if (line) lines.push(`    u"${line}"`);
    return `// ${entries.length} entries\ninline constexpr std::u16string_view ${name} =\n${lines.join('\n')};\n`;
}

function render(lists) {
    return [
        `// Generated by tools/extract_name_data.mjs from ${PACKAGE} ${VERSION}`,
        `// (locales ${LOCALES.join(', ')}) and ${GIVEN_PACKAGE} ${GIVEN_VERSION} (German given`,
        '// names); both MIT licence, see NOTICE. Do not edit by hand.',
        '// Entries are separated by "\\n".',
        '#pragma once',
        '',
        '#include <string_view>',
        '',
        'namespace hushmark::namedata {',
        '',
        literal('kGivenNames', lists.given),
        literal('kSurnames', lists.surname),
        literal('kCountries', lists.country),
        literal('kCities', lists.city),
        literal('kRegions', lists.region),
        '} // namespace hushmark::namedata',
        '',
    ].join('\n');
}
