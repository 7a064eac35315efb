// A stand-in for the batch exporter, so the batch state and sheet can be driven file
// by file: outcomes chosen by file name, and gates that hold the listing or a file.
#pragma once

#include "SessionFakes.h"

#include "app/batch/BatchState.h"
#include "core/documents/BatchExport.h"

#include <mutex>
#include <optional>
#include <string>

namespace hushmark::testing {

namespace batchfs = std::filesystem;

inline QUrl file(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/batch/") + name);
}

inline QList<QUrl> files(int count, const QString& prefix = QStringLiteral("f"))
{
    QList<QUrl> out;
    for (int i = 0; i < count; ++i) out << file(prefix + QString::number(i) + QStringLiteral(".txt"));
    return out;
}

inline const Protector kProtect = [](std::u16string_view text) { return fakeProtection(text); };

// A stand-in exporter. Files whose name holds "fail" fail, "hold" waits at the gate
// (and then honours a cancellation, as the exporter does after each step), "anna"
// protects a text with a match; every other file is copied without a match. Copies
// are numbered like the real ones.
class FakeExport {
public:
    BatchState::Work work()
    {
        return {[this](const std::vector<batchfs::path>& items, const CancellationToken& cancel) {
                    if (holdListing) {
                        listingGate.pass();
                        cancel.check();
                    }
                    if (listingFailure) throw BatchExport::Failure(*listingFailure);
                    return items;
                },
                [this](const batchfs::path& source, const batchfs::path& folder, const Protector& protect,
                       const CancellationToken& cancel) {
                    const std::string name = source.filename();
                    if (name.find("hold") != std::string::npos) {
                        writeGate.pass();
                        cancel.check();
                    }
                    if (name.find("fail") != std::string::npos) throw BatchExport::Failure(BatchExport::Failure::Kind::unsupportedFile);
                    protect(name.find("anna") != std::string::npos ? u"Hi Anna" : u"Hi there");
                    std::lock_guard lock(mutex_);
                    const int number = ++written_;
                    return folder / (number == 1 ? std::string("Protected.txt")
                                                 : "Protected-" + std::to_string(number) + ".txt");
                }};
    }

    bool holdListing = false;
    std::optional<BatchExport::Failure::Kind> listingFailure;
    Gate listingGate;
    Gate writeGate;

private:
    std::mutex mutex_;
    int written_ = 0;
};

} // namespace hushmark::testing
