// The stored (uncompressed) ZIP writer of Word export: a deterministic package of
// members in the given order, and the minimal .docx package around one main document.
#pragma once

#include "core/files/Bytes.h"

#include <string>
#include <utility>
#include <vector>

namespace hushmark::WordExportArchive {

using Member = std::pair<std::string, Bytes>;  // UTF-8 name, bytes

// A stored package of the members, in order: no compression, no ZIP64, dated 1 January
// 1980 at midnight. Callers keep names below 64 KiB, fewer than 65,536 members and the
// whole package below 4 GiB.
Bytes archive(const std::vector<Member>& members);

// The minimal .docx package around a WordprocessingML main document: the content types,
// the package relationship to "word/document.xml", and the document bytes unchanged.
Bytes make(const Bytes& document);

} // namespace hushmark::WordExportArchive
