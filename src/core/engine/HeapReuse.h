// Keeping freed memory for the next protection. The C library gives memory at the top of
// its heap back to the system once more than a threshold lies free there, and the next
// allocation faults the same pages in again. Its first threshold is smaller than what a
// protection of a short text takes and frees at once (recognising a line's language alone
// takes about a hundred kilobytes), so each protection of a message paid for tens of page
// faults, more than for its own work. Internal to the engine.
#pragma once

namespace hushmark::HeapReuse {

// Raises the C library's thresholds once per process, as it raises them itself after a
// long text; later calls return at once. Does nothing with another C library.
void keepFreedMemory();

} // namespace hushmark::HeapReuse
