#!/usr/bin/env node
// Writes the byte-level tokenizer fixtures of the PrivacyFilter tests from the o200k
// ranks of the npm package js-tiktoken (MIT licence, see NOTICE), whose own encoder
// gives the expected ids:
//
//   node tools/make_o200k_fixture.mjs
//
//   tests/inference/detectors/fixtures/o200k_tokenizer.json
//       a tokenizer.json in the layout the hub's byte-level BPE models use (added
//       tokens, a Split pre-tokenizer with the o200k pattern followed by ByteLevel, a
//       BPE model with vocab and merges), holding only the entries the test texts need:
//       every single byte and every part that merging those texts forms, so merging
//       over it gives exactly the ids of the full ranks.
//   tests/inference/detectors/fixtures/o200k_expected.json
//       the test texts with the encoder's ids.
//
// The package version is pinned; the script installs it into a temporary folder. Run it
// when the texts should change and commit the result; the build never touches the
// network.
//
// Two differences between the encoder and ours are accounted for, both by design:
// - the encoder takes a piece that is itself a token as that token without merging;
//   the script checks that merging always reaches the same ids on these texts;
// - ours merges a piece longer than 256 bytes in 256-byte blocks; the expected ids of
//   such a piece (runs of one letter here) are the encoder's ids of each block.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const PACKAGE = 'js-tiktoken';
const VERSION = '1.0.21';
const BLOCK = 256;
// The pattern as the original o200k encoding and the hub's tokenizer files write it;
// the package spells the case-insensitive suffixes out because JavaScript lacks (?i:).
const PATTERN = [
    "[^\\r\\n\\p{L}\\p{N}]?[\\p{Lu}\\p{Lt}\\p{Lm}\\p{Lo}\\p{M}]*[\\p{Ll}\\p{Lm}\\p{Lo}\\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?",
    "[^\\r\\n\\p{L}\\p{N}]?[\\p{Lu}\\p{Lt}\\p{Lm}\\p{Lo}\\p{M}]+[\\p{Ll}\\p{Lm}\\p{Lo}\\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?",
    "\\p{N}{1,3}",
    " ?[^\\s\\p{L}\\p{N}]+[\\r\\n/]*",
    "\\s*[\\r\\n]+",
    "\\s+(?!\\S)",
    "\\s+",
].join('|');

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const outDir = path.join(repoRoot, 'tests/inference/detectors/fixtures');

async function loadEncoder() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hm-o200k-'));
    execFileSync('npm', ['install', '--silent', '--ignore-scripts', '--no-audit', '--no-fund', '--prefix', work,
        `${PACKAGE}@${VERSION}`], { stdio: ['ignore', 'inherit', 'inherit'] });
    const base = path.join(work, 'node_modules', PACKAGE, 'dist');
    const { Tiktoken } = await import(pathToFileURL(path.join(base, 'lite.js')).href);
    const ranks = (await import(pathToFileURL(path.join(base, 'ranks', 'o200k_base.js')).href)).default;
    return { encoder: new Tiktoken(ranks), ranks, work };
}

// The published GPT-2 byte table: bytes that are printable stand for themselves, the
// other 68 for the scalars from 256 on, in byte order.
function byteTable() {
    const table = [];
    let next = 256;
    for (let b = 0; b < 256; ++b) {
        const self = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
        table.push(String.fromCodePoint(self ? b : next++));
    }
    return table;
}
const BYTE_TEXT = byteTable();
const symbols = (bytes) => Array.from(bytes, (b) => BYTE_TEXT[b]).join('');

// Merges by lowest rank, leftmost first among equal ranks; every part formed is
// recorded in `seen`.
function merge(bytes, rankOf, seen) {
    let parts = Array.from(bytes, (b, i) => [i, i + 1]);
    const key = (a, b) => Array.from(bytes.slice(a, b)).join(',');
    for (;;) {
        let best = -1, bestRank = Infinity;
        for (let i = 0; i + 1 < parts.length; ++i) {
            const r = rankOf.get(key(parts[i][0], parts[i + 1][1]));
            if (r !== undefined && r < bestRank) { bestRank = r; best = i; }
        }
        if (best < 0) break;
        parts.splice(best, 2, [parts[best][0], parts[best + 1][1]]);
        seen?.add(key(...parts[best]));
    }
    return parts.map(([a, b]) => rankOf.get(key(a, b)));
}

// Texts in many scripts, with accents, emoji, digits, code, white space of every kind
// and long runs of one letter.
function texts() {
    const base = [
        'Hello world', "I'm sure they'll say it's fine, but we'd rather not.", "DON'T SHOUT, I'M HERE",
        "They'RE here and we'VE gone", 'Grüße aus München, sagte Jürgen Weiß.', 'Ça coûte 12,50 € à Paris.',
        'El niño comió jalapeños en Año Nuevo.', 'Zażółć gęślą jaźń', 'Πάνω στην Ακρόπολη',
        'Москва — столица России.', 'مرحبا بالعالم', 'שלום עולם', 'नमस्ते दुनिया', '你好，世界！我们在北京。',
        '東京タワーに行きました。', '안녕하세요 세계', 'สวัสดีชาวโลก', 'Tiếng Việt có dấu',
        'e\u0301cole (decomposed)', 'naïve café résumé', 'ﬁne ligature', 'Ⅻ Roman ⅳ numerals',
        '😀 smile', 'family 👨‍👩‍👧‍👦 emoji', 'flags 🇩🇪🇫🇷🇯🇵', 'thumbs 👍🏽 up', 'hearts ❤️💙💚',
        '1234567890', '3.14159265358979', '+49 (0)30 1234-5678', '2024-02-29T12:34:56Z', '1,000,000.00 USD',
        '٠١٢٣٤٥ Arabic digits', '¹²³ superscripts', 'IBAN DE89 3704 0044 0532 0130 00',
        'int main(int argc, char** argv) { return 0; }', 'def f(x):\n    return x ** 2\n',
        '{"key": [1, 2, 3], "nested": {"a": null}}', 'for (auto& [k, v] : map) std::cout << k << v;',
        'ls -la /usr/local/bin | grep -v "^d" > out.txt', 'SELECT * FROM users WHERE id = 42;',
        '<div class="x">&amp; &lt;tag&gt;</div>', 'https://example.com/path?q=1&r=two#frag',
        'mail me: jane.doe+tag@example.org', 'path/to/some/file.tar.gz', 'C:\\Windows\\System32',
        'tabs\there\tand\tthere', 'two  spaces   three    four', 'line one\nline two\r\nline three\r',
        '\n\n\nleading newlines', 'trailing spaces   ', '   leading spaces', ' \t \n mixed \t\n',
        'non\u00a0breaking\u00a0space', 'thin\u2009space', 'ideographic\u3000space',
        'ALLCAPS WORDS HERE', 'camelCaseIdentifier', 'snake_case_identifier', 'kebab-case-identifier',
        'McDonald O\'Neil', 'Mixed123Numbers456', 'v1.2.3-beta+build.7', 'sk-proj-AbCdEf0123456789',
        '!!!???...,,,;;;', '—–-‒―', '«quotes» “curly” ‘single’', '... and so on…', '#hashtag @mention',
        'x', ' ', '\n', '.', 'a\n', '',
    ];
    const runs = ['a'.repeat(10), 'b'.repeat(100), 'z'.repeat(255), 'a'.repeat(256), 'A'.repeat(257),
        'x'.repeat(300), 'e'.repeat(1000), ' aaaa'.repeat(70), '1'.repeat(40), '!'.repeat(300),
        'é'.repeat(200), '中'.repeat(85), ' '.repeat(300), '\n'.repeat(50)];
    const out = [...base, ...runs];
    // Seeded pairs and triples of the above, joined by varied separators.
    let seed = 12345;
    const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    const separators = [' ', '\n', ', ', '\t', '  ', '', '. ', '\r\n', ' — '];
    while (out.length < 320) {
        const k = 2 + random(2);
        const picked = [];
        for (let i = 0; i < k; ++i) picked.push(base[random(base.length)]);
        out.push(picked.join(separators[random(separators.length)]));
    }
    return out;
}

async function main() {
    const { encoder, ranks, work } = await loadEncoder();
    try {
        const rankOf = encoder.rankMap;
        const utf8 = new TextEncoder();
        const pieceRegex = new RegExp(ranks.pat_str, 'gu');
        const seen = new Set();
        for (let b = 0; b < 256; ++b) seen.add(String(b));
        const cases = [];
        for (const text of texts()) {
            let ids = [];
            for (const match of text.matchAll(pieceRegex)) {
                const bytes = utf8.encode(match[0]);
                if (bytes.length > BLOCK && !/^(.)\1*$/u.test(match[0]))
                    throw new Error(`a long piece that is not a run of one character: ${match[0]}`);
                for (let at = 0; at < bytes.length; at += BLOCK) {
                    const block = bytes.slice(at, at + BLOCK);
                    const expected = encoder.encode(new TextDecoder().decode(block));
                    const merged = merge(block, rankOf, seen);
                    if (merged.join() !== expected.join())
                        throw new Error(`merging differs from the encoder on ${JSON.stringify(match[0])}`);
                    ids = ids.concat(expected);
                }
            }
            if (text.length) {
                const whole = encoder.encode(text);
                const long = [...text.matchAll(pieceRegex)].some((m) => utf8.encode(m[0]).length > BLOCK);
                if (!long && whole.join() !== ids.join()) throw new Error(`pieces differ on ${JSON.stringify(text)}`);
            }
            cases.push({ text, ids });
        }

        // The vocabulary: every single byte and every part formed, by rank.
        const vocab = {};
        const entries = [...seen].map((k) => Uint8Array.from(k.split(',').map(Number)))
            .map((bytes) => [symbols(bytes), rankOf.get(Array.from(bytes).join(',')), bytes])
            .sort((a, b) => a[1] - b[1]);
        for (const [text, rank] of entries) vocab[text] = rank;
        // Each merged entry's merge: the two parts that form it with the lower ranks only.
        const lower = new Map();
        const merges = [];
        for (const [text, rank, bytes] of entries) {
            if (bytes.length > 1) {
                const parts = [];
                let bounds = Array.from(bytes, (b, i) => [i, i + 1]);
                const key = (a, b) => Array.from(bytes.slice(a, b)).join(',');
                for (;;) {
                    let best = -1, bestRank = Infinity;
                    for (let i = 0; i + 1 < bounds.length; ++i) {
                        const r = lower.get(key(bounds[i][0], bounds[i + 1][1]));
                        if (r !== undefined && r < bestRank) { bestRank = r; best = i; }
                    }
                    if (best < 0) break;
                    bounds.splice(best, 2, [bounds[best][0], bounds[best + 1][1]]);
                }
                if (bounds.length === 2) {
                    for (const [a, b] of bounds) parts.push(symbols(bytes.slice(a, b)));
                    merges.push(parts);
                }
            }
            lower.set(Array.from(bytes).join(','), rank);
        }

        const addedTokens = Object.entries(ranks.special_tokens).map(([content, id]) => ({
            id, content, single_word: false, lstrip: false, rstrip: false, normalized: false, special: true }));
        const tokenizer = {
            version: '1.0',
            truncation: null,
            padding: null,
            added_tokens: addedTokens,
            normalizer: null,
            pre_tokenizer: {
                type: 'Sequence',
                pretokenizers: [
                    { type: 'Split', pattern: { Regex: PATTERN }, behavior: 'Isolated', invert: false },
                    { type: 'ByteLevel', add_prefix_space: false, trim_offsets: true, use_regex: false },
                ],
            },
            post_processor: null,
            decoder: { type: 'ByteLevel', add_prefix_space: true, trim_offsets: true, use_regex: true },
            model: {
                type: 'BPE', dropout: null, unk_token: null, continuing_subword_prefix: null,
                end_of_word_suffix: null, fuse_unk: false, byte_fallback: false, ignore_merges: false,
                vocab, merges,
            },
        };
        fs.mkdirSync(outDir, { recursive: true });
        fs.writeFileSync(path.join(outDir, 'o200k_tokenizer.json'), JSON.stringify(tokenizer) + '\n');
        fs.writeFileSync(path.join(outDir, 'o200k_expected.json'),
            '[\n' + cases.map((c) => JSON.stringify(c)).join(',\n') + '\n]\n');
        console.log(`${cases.length} texts, ${entries.length} vocabulary entries, ${merges.length} merges`);
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

await main();
