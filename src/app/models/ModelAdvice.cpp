/*
 * Works out the texts, the memory check and the model card address from the catalog and a memory
 * figure that callers pass in; only physicalMemory() asks the system.
 */
#include "app/models/ModelAdvice.h"

#include <unistd.h>

namespace hushmark::ModelAdvice {

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, so a failed query gives 0 rather than a huge unsigned
    // product.
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::uint64_t wholeGigabytes(std::uint64_t bytes) { return bytes >> 30; }

QString memoryHeader(std::uint64_t memory)
{
    return QStringLiteral("This computer \u00b7 %1 GB memory").arg(wholeGigabytes(memory));
}

QString downloadSize(std::uint64_t bytes)
{
    // Adding half a megabyte before the division rounds to the nearest: 57,600,000 bytes becomes
    // 58,100,000 and gives 58.
    return QStringLiteral("%1 MB download").arg((bytes + 500'000) / 1'000'000);
}

bool memoryShort(DetectorChoice choice, std::uint64_t memory)
{
    return wholeGigabytes(memory) < std::uint64_t(detector::recommendedMemory(choice));
}

QString memoryLine(DetectorChoice choice, std::uint64_t memory)
{
    QString line = QStringLiteral("%1 GB RAM recommended").arg(detector::recommendedMemory(choice));
    if (memoryShort(choice, memory)) line += QStringLiteral(" \u00b7 This computer has less RAM");
    return line;
}

std::optional<QUrl> modelCard(const ModelCatalog& catalog, DetectorChoice choice)
{
    const std::string& repository = catalog.entry(choice).repository;
    if (choice == DetectorChoice::standard || !isHubAddress(catalog.hub()) || !isRepository(repository))
        return std::nullopt;
    // Hub and repository are joined without a separator, so the hub address must bring its own
    // trailing slash.
    const QUrl url(QString::fromStdString(catalog.hub() + repository), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QString> unpinnedReason(const ModelCatalog& catalog, DetectorChoice choice)
{
    if (choice == DetectorChoice::standard || catalog.pinned(choice)) return std::nullopt;
    // An entry without a repository gets the longer sentence, which also says that there is no
    // public source.
    if (catalog.entry(choice).repository.empty())
        return QStringLiteral("This build has no pinned copy of this model to download; the model has no public source.");
    return QStringLiteral("This build has no pinned copy of this model to download.");
}

} // namespace hushmark::ModelAdvice
