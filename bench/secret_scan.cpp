// Secret scanning over a text at the size limit (150,000 UTF-16 units). The engine's
// target is 50 ms for the whole scan. The text is generated: log lines with key/value
// pairs, addresses, headers and a few fake credentials, plus German prose and JSON.
#include "core/engine/SecretDetector.h"
#include "core/engine/Unicode.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// Measures SecretDetector::find on two synthetic inputs, one mostly ordinary log lines and one
// with a credential on every line. Each benchmark function builds its input first and hands it to
// a shared timing loop, so generation stays outside the measured time. The builders assemble UTF-8
// bytes, convert them to UTF-16 and cut the result to exactly this many units, which keeps the two
// timings comparable. Both start from the same fixed seed, so repeated runs of one build scan
// identical text.
constexpr size_t kTextLimit = 150000;

struct Lcg {
    uint32_t state = 12345;
    // Returns a value from 0 to bound - 1; bound must not be zero. The state wraps modulo 2^32,
    // and the shift drops its low eight bits, which repeat with short periods in such a generator.
    // From the initial state, next(4) stores 87628868, shifts it to 342300 and returns 0.
    uint32_t next(uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

std::string fake(Lcg& rng, size_t n)
{
    static const std::string alphabet = "FAKEfake0123456789";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng.next(uint32_t(alphabet.size()))];
    return s;
}

std::u16string logText()
{
    Lcg rng;
    const std::array<const char*, 4> levels = {"INFO", "DEBUG", "WARN", "ERROR"};
    std::string out;
    // Umlauts take two bytes here and one unit in the result: overshoot, then cut.
    for (int line = 0; out.size() < kTextLimit + kTextLimit / 10; ++line) {
        out += "2024-05-0" + std::to_string(1 + line % 9) + "T10:" + std::to_string(10 + line % 50) +
               ":00.123Z " + levels[rng.next(4)] + " [worker-" + std::to_string(rng.next(16)) + "] ";
        // Draws 0 to 11, so the default branch stands for 11 alone and each line shape is about
        // equally frequent.
        switch (rng.next(12)) {
        case 0:
            out += "GET https://api.example.com/v1/orders/" + std::to_string(rng.next(99999)) +
                   "?page=2&sort=asc&lang=de 200 12ms";
            break;
        case 1:
            out += "request_id=" + fake(rng, 8) + "-" + fake(rng, 4) + " user_id=" +
                   std::to_string(rng.next(100000)) + " duration_ms=" + std::to_string(rng.next(900)) +
                   " status=ok";
            break;
        case 2:
            out += "{\"event\": \"login\", \"user\": \"u" + std::to_string(rng.next(1000)) +
                   "\", \"ip\": \"10.0.0." + std::to_string(rng.next(255)) + "\", \"ok\": true}";
            break;
        case 3:
            // A hex escape runs on through any following hex digits; these end correctly because
            // "l" and "g" are not hex digits.
            out += "Die Verbindung zur Datenbank wurde nach 3 Versuchen erfolgreich aufgebaut; "
                   "der Cache enth\xC3\xA4lt jetzt " + std::to_string(rng.next(5000)) + " Eintr\xC3\xA4ge.";
            break;
        case 4:
            out += "headers: Authorization: Bearer " + fake(rng, 32) + " Accept: application/json";
            break;
        case 5:
            out += "config loaded: db_password=" + fake(rng, 12) + " cache_ttl=300 api_key: " + fake(rng, 20);
            break;
        case 6:
            out += "deploy used token ghp_" + fake(rng, 36) + " for repo example/app at commit " +
                   fake(rng, 40);
            break;
        case 7:
            out += "Server=db" + std::to_string(rng.next(9)) +
                   ".internal;Database=shop;User Id=svc;Password=" + fake(rng, 10) + ";Encrypt=true";
            break;
        case 8:
            out += "callback https://app.example.com/cb#access_token=" + fake(rng, 24) + "&state=xyz";
            break;
        case 9:
            out += "retrying job " + fake(rng, 6) + " after timeout (attempt " + std::to_string(rng.next(5)) +
                   " of 5), backoff=" + std::to_string(rng.next(60)) + "s, queue=default";
            break;
        case 10:
            out += "version 2.14.3-beta.1+build." + std::to_string(rng.next(999)) +
                   " started; uuid 123e4567-e89b-12d3-a456-426614174000; sha " + fake(rng, 40);
            break;
        default:
            out += "user alice.smith@example.com updated profile fields name, address and phone";
            break;
        }
        out += "\n";
    }
    std::u16string text = hushmark::text::fromUtf8(out);
    // Must only shorten: resize would pad a shorter text with null characters. The cut may fall in
    // the middle of a line.
    text.resize(kTextLimit);
    return text;
}

// Every line a credential: environment files, headers and signed addresses only.
std::u16string denseText()
{
    Lcg rng;
    std::string out;
    // No overshoot is needed here, because these lines are pure ASCII and every byte becomes one
    // unit.
    while (out.size() < kTextLimit) {
        switch (rng.next(4)) {
        case 0:
            out += "export SERVICE_" + std::to_string(rng.next(999)) + "_API_KEY=\"" + fake(rng, 24) + "\"";
            break;
        case 1:
            out += "  dbPassword: " + fake(rng, 16) + "  # rotated";
            break;
        case 2:
            out += "Authorization: Bearer " + fake(rng, 40);
            break;
        default:
            out += "https://files.example.com/a/" + fake(rng, 8) + "?X-Amz-Credential=" + fake(rng, 20) +
                   "&X-Amz-Signature=" + fake(rng, 32);
            break;
        }
        out += "\n";
    }
    std::u16string text = hushmark::text::fromUtf8(out);
    text.resize(kTextLimit);
    return text;
}

void scan(benchmark::State& state, const std::u16string& text)
{
    size_t hits = 0;
    for (auto _ : state) {
        // The result is also destroyed inside the loop, so freeing it counts towards the measured
        // time.
        auto found = hushmark::SecretDetector::find(text);
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["units"] = double(text.size());
    // The count comes from the last iteration; the text never changes between iterations.
    state.counters["hits"] = double(hits);
}

void BM_SecretScanLog(benchmark::State& state)
{
    // The temporary text lives until scan returns, so the reference stays valid for the whole
    // loop.
    scan(state, logText());
}
BENCHMARK(BM_SecretScanLog)->Unit(benchmark::kMillisecond);

void BM_SecretScanDense(benchmark::State& state)
{
    scan(state, denseText());
}
BENCHMARK(BM_SecretScanDense)->Unit(benchmark::kMillisecond);

} // namespace
