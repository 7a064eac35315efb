// Developer tool: protects UTF-8 text from standard input with the default preferences
// (or those of a settings file) and prints the protected text and every finding, so the
// engine can be tried and measured without the application. With --detector, a local
// model installed under $XDG_DATA_HOME/Hushmark/Models adds its findings; a model that
// cannot be used gives the model-unavailable result, as in the application.
//
//   hm_protect [--strict] [--settings FILE] [--detector standard|windrose|gliner|privacy] < input.txt
#include "engine/Preferences.h"
#include "engine/Redactor.h"
#include "engine/Text.h"
#include "inference/ModelRuntime.h"

#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

using namespace hushmark;

namespace {

Protection protect(const std::u16string& text, const Preferences& preferences, DetectorChoice choice)
{
    std::vector<ModelSpan> spans;
    try {
        spans = ModelRuntime::shared().detect(text, choice);
    } catch (const std::exception& e) {
        std::cerr << "hm_protect: " << e.what() << "\n";
        return Protection::modelFailure();
    }
    return Redactor::protect(text, preferences.rules, preferences.enabled, preferences.allowlist, spans,
                             preferences.formats, preferences.strict);
}

} // namespace

int main(int argc, char** argv)
{
    Preferences preferences = Preferences::defaults();
    DetectorChoice choice = DetectorChoice::standard;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--strict") == 0) {
            preferences.strict = true;
        } else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc) {
            try {
                preferences = Preferences::load(argv[++i]);
            } catch (const std::exception& e) {
                std::cerr << "hm_protect: " << e.what() << "\n";
                return 2;
            }
        } else if (std::strcmp(argv[i], "--detector") == 0 && i + 1 < argc &&
                   std::string_view(argv[i + 1]) == detector::raw(detector::fromRaw(argv[i + 1]))) {
            choice = detector::fromRaw(argv[++i]);
        } else {
            std::cerr << "usage: hm_protect [--strict] [--settings FILE] "
                         "[--detector standard|windrose|gliner|privacy] < input.txt\n";
            return 2;
        }
    }

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::u16string text = text::fromUtf8(input);
    const Protection p = protect(text, preferences, choice);

    std::cout << text::toUtf8(p.text);
    if (!p.text.empty() && p.text.back() != u'\n') std::cout << "\n";
    std::cout << "---\n" << p.count << " match(es)\n";
    for (size_t i = 0; i < p.findings.size(); ++i) {
        const Finding& f = p.findings[i];
        const TextRange r = p.sourceRanges[i];
        std::cout << text::toUtf8(f.category) << "\t" << text::toUtf8(f.confidence) << "\t" << text::toUtf8(f.method)
                  << "\t" << r.location << "+" << r.length << "\t" << text::toUtf8(text::slice(p.text, p.ranges[i]))
                  << "\n";
    }
    for (const auto& w : p.warnings) std::cout << "warning: " << text::toUtf8(w) << "\n";
    return 0;
}
