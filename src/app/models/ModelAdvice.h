// What the Models tab says about each detector: the machine's memory, each model's
// download size and memory advice, and the address of its model card. Plain functions
// of the catalog and the memory, so the texts are tested without a window.
#pragma once

#include "inference/ModelCatalog.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace hushmark::ModelAdvice {

// The installed memory in bytes.
std::uint64_t physicalMemory();
// Memory in whole GiB, truncated: 15.9 GiB counts as 15.
std::uint64_t wholeGigabytes(std::uint64_t bytes);
// "This computer · 16 GB memory"
QString memoryHeader(std::uint64_t memory);
// "58 MB download" (whole megabytes, rounded).
QString downloadSize(std::uint64_t bytes);
// True when the memory falls below the choice's recommendation.
bool memoryShort(DetectorChoice choice, std::uint64_t memory);
// "16 GB RAM recommended", with " · This computer has less RAM" when memory is short.
QString memoryLine(DetectorChoice choice, std::uint64_t memory);
// The hub's page of the model; none for standard or without a usable hub address.
std::optional<QUrl> modelCard(const ModelCatalog& catalog, DetectorChoice choice);
// Why this build cannot download the model (its catalog has no pinned copy of it), or
// none when it can; none for standard.
std::optional<QString> unpinnedReason(const ModelCatalog& catalog, DetectorChoice choice);

} // namespace hushmark::ModelAdvice
