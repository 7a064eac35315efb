// The entry of libhushmark-documents.so.
#include "reader/DocumentsModule.h"

#include "core/documents/IsolatedReader.h"

#include <string>

namespace hushmark::DocumentsModule {
namespace {

// What a call ends with when something other than a std::exception escapes it.
constexpr int kUnexpected = 8;

const Functions functions{
    [](const char* path, std::size_t size, int output) {
        try {
            return IsolatedReader::serve(std::filesystem::path(std::string(path, size)), output);
        } catch (...) {
            return kUnexpected;
        }
    },
    [](int input, int output) {
        try {
            return IsolatedReader::serveExport(input, output);
        } catch (...) {
            return kUnexpected;
        }
    },
};

} // namespace
} // namespace hushmark::DocumentsModule

extern "C" __attribute__((visibility("default"))) const hushmark::DocumentsModule::Functions*
hushmark_documents_module()
{
    return &hushmark::DocumentsModule::functions;
}
