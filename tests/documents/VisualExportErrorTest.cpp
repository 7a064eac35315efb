/*
 * Pins the sentences that VisualExportError returns from what(), using a table of errors and
 * expected texts. It also checks that the page number given to unmappedText() appears in the
 * sentence, comes back from pageNumber() and counts in comparisons.
 */
#include "core/documents/VisualExportError.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

TEST(VisualExportError, SaysItsSentence)
{
    using Kind = VisualExportError::Kind;
    // The first error comes from a factory because its sentence needs a page number; the others
    // are built from their kind alone.
    const std::pair<VisualExportError, const char*> cases[] = {
        {VisualExportError::unmappedText(3),
         "Some detected text on page 3 could not be located safely. No file was exported."},
        {VisualExportError(Kind::unsupportedType), "Visual export accepts PDF, PNG, JPEG, and HEIC files."},
        {VisualExportError(Kind::invalidDestination),
         "Choose a new PDF filename for a PDF, or a new PNG filename for an image."},
        {VisualExportError(Kind::tooManyPages), "Visual export accepts up to 100 PDF pages. Export a smaller section."},
        {VisualExportError(Kind::tooMuchText),
         "The document exceeds the visual export text limit. Export a smaller section."},
        {VisualExportError(Kind::noRecognizableText),
         "No text could be read for visual redaction. Try a clearer image or a searchable PDF."},
        {VisualExportError(Kind::invalidRanges),
         "The detector did not return valid source positions. No file was exported."},
        {VisualExportError(Kind::cannotRender), "The image or PDF page could not be rendered."},
        {VisualExportError(Kind::cannotWrite), "The flattened file could not be written."},
    };
    // Compares characters. EXPECT_EQ on two C strings would compare their addresses.
    for (const auto& [error, sentence] : cases) EXPECT_STREQ(error.what(), sentence);
    EXPECT_EQ(VisualExportError::unmappedText(12).pageNumber(), 12);
    // Both errors have the same kind, so the page number alone must make them unequal.
    EXPECT_FALSE(VisualExportError::unmappedText(1) == VisualExportError::unmappedText(2));
}

} // namespace
} // namespace hushmark
