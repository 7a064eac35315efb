#include "app/DocumentReading.h"

#include "engine/UserError.h"

namespace hushmark::DocumentReading {

std::u16string read(const std::filesystem::path&)
{
    // Until the document reader is linked in, no file can be opened.
    throw UserError("The selected file could not be opened.");
}

} // namespace hushmark::DocumentReading
