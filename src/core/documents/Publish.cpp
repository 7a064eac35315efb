#include "core/documents/Publish.h"

#include "core/documents/BatchExportFailure.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace hushmark::Publish {

namespace {

// 0 or the errno of the attempt; link() fails with EEXIST on a taken name and so never
// replaces anything either.
int moveByLink(const char* from, const char* to)
{
    if (::link(from, to) != 0) return errno;
    ::unlink(from);  // a staged name left behind goes with its staging folder
    return 0;
}

} // namespace

int renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

std::string candidateName(int number, const std::string& extension)
{
    return (number == 1 ? std::string("Protected") : "Protected-" + std::to_string(number)) + "." + extension;
}

std::filesystem::path protectedCopy(const std::filesystem::path& staged, const std::filesystem::path& folder,
                                    const std::string& extension, const CancellationToken& cancel, Rename rename)
{
    using BatchExport::Failure;
    for (int number = 1; number <= lastNumber; ++number) {
        const std::filesystem::path target = folder / candidateName(number, extension);
        int error = rename(staged.c_str(), target.c_str()) == 0 ? 0 : errno;
        if (error == EINVAL) error = moveByLink(staged.c_str(), target.c_str());
        if (error == 0) return target;
        if (error != EEXIST || number == lastNumber) throw Failure(Failure::Kind::writeFailed);
        cancel.check();
    }
    throw Failure(Failure::Kind::writeFailed);
}

} // namespace hushmark::Publish
