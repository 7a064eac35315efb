#!/usr/bin/env node
// Regenerates src/core/engine/data/name_data.inc, the name lists of the built-in name
// tagger, from the npm packages @faker-js/faker and, for German given names that the
// first lacks (Jürgen, Uwe, Heike, ...), gender-detection-from-name (both MIT licence,
// see NOTICE).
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

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const output = path.join(repoRoot, 'src/core/engine/data/name_data.inc');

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
