// Keeps the user's text out of core dumps. A dump of the running application would hold
// the typed text, the reply and the mapping, and systemd-coredump stores dumps on disk;
// like a password manager, the process turns dumps off for itself at start. The limit is
// inherited by the document reader it starts.
#pragma once

namespace hushmark::CoreDumps {

// Sets the core size limit to zero and marks the process not dumpable (which also keeps
// other processes of the user from attaching to it). False when either step failed.
bool disable();

} // namespace hushmark::CoreDumps
