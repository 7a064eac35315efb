// The modules of the reader process lie beside its executable and are found from the
// executable's own location only, never from anything the input controls.
#pragma once

namespace hushmark::SiblingModule {

// The entry point `entryPoint` of the module `fileName` beside /proc/self/exe, loaded
// on the first call; null when the module is missing or broken.
void* entry(const char* fileName, const char* entryPoint);

} // namespace hushmark::SiblingModule
