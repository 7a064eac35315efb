#include "core/engine/HeapReuse.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace hushmark::HeapReuse {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // glibc maps a block above its threshold (128 KiB at first) and, once it is freed,
        // raises the threshold to the block's size and the one for giving the heap's top
        // back to twice that. Setting them with mallopt instead would fix both for good,
        // and every buffer of a long text above them would then be mapped afresh.
        constexpr size_t kBlock = size_t(256) << 10;
        void* volatile block = std::malloc(kBlock);
        std::free(block);
    });
#endif
}

} // namespace hushmark::HeapReuse
