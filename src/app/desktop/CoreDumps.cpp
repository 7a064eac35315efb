#include "app/desktop/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace hushmark::CoreDumps {

bool disable()
{
    const rlimit none{0, 0};
    const bool limited = setrlimit(RLIMIT_CORE, &none) == 0;
    // The limit alone does not stop every dump handler; not being dumpable does.
    const bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

} // namespace hushmark::CoreDumps
