// Stand-ins for what the session reaches outside itself, and a harness that builds a
// session over them in a temporary folder: a clock and delays that tests advance by
// hand, a clipboard and file panels that answer without a window, and a protector that
// counts its calls and can be held on a gate to control timing.
#pragma once

#include "app/session/Session.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>

// Readable failure messages for the Qt texts the tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace hushmark::testing {

class FakeClock final : public Clock {
public:
    Duration now() const override { return now_; }
    void advance(Duration d) { now_ += d; }

private:
    Duration now_{std::chrono::hours(1000)};
};

class FakeClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override { return content; }
    bool setText(const QString& text, Sensitivity sensitivity) override
    {
        ++writes;
        lastSensitivity = sensitivity;
        if (refuses) return false;
        content = text;
        return true;
    }

    std::optional<QString> content;
    bool refuses = false;
    int writes = 0;
    Sensitivity lastSensitivity = Sensitivity::ordinary;
};

class FakeDialogs final : public Dialogs {
public:
    std::optional<QUrl> chooseDocument() override { return take(document, asked.document); }
    std::optional<QUrl> chooseRuleFile() override { return take(ruleFile, asked.ruleFile); }
    std::optional<QUrl> chooseRuleDestination() override { return take(ruleDestination, asked.ruleDestination); }
    QList<QUrl> chooseBatchFiles() override
    {
        ++asked.batchFiles;
        return batchFiles;
    }
    std::optional<QUrl> chooseBatchFolder() override { return take(batchFolder, asked.batchFolder); }
    std::optional<QUrl> chooseBatchDestination() override { return take(batchDestination, asked.batchDestination); }

    // The answer of the next panel of each kind; none (or no files) is a cancelled panel.
    std::optional<QUrl> document, ruleFile, ruleDestination, batchFolder, batchDestination;
    QList<QUrl> batchFiles;
    struct {
        int document = 0, ruleFile = 0, ruleDestination = 0, batchFiles = 0, batchFolder = 0, batchDestination = 0;
    } asked;

private:
    static std::optional<QUrl> take(const std::optional<QUrl>& answer, int& count)
    {
        ++count;
        return answer;
    }
};

// Delayed calls that run only when the test advances time.
class ManualScheduler final : public Scheduler {
public:
    void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override
    {
        entries_.push_back({now_ + delay, sequence_++, context, std::move(fn)});
        delays.push_back(delay);
    }

    void advance(std::chrono::milliseconds by)
    {
        const auto target = now_ + by;
        for (;;) {
            auto next = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->due <= target && (next == entries_.end() || it->due < next->due ||
                                          (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            if (next == entries_.end()) break;
            Entry entry = std::move(*next);
            entries_.erase(next);
            now_ = entry.due;
            if (entry.context) entry.fn();
        }
        now_ = target;
    }

    std::vector<std::chrono::milliseconds> delays;  // every delay asked for, in order

private:
    struct Entry {
        std::chrono::milliseconds due;
        uint64_t sequence;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::chrono::milliseconds now_{0};
    uint64_t sequence_ = 0;
    std::vector<Entry> entries_;
};

// Holds worker jobs until the test opens it.
class Gate {
public:
    void close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    int entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    // Whether `count` jobs have reached the gate within a few seconds.
    bool waitEntered(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
};

// A protection of `text` that replaces every "Anna" with "[PERSON_1]" (restorable) and
// every "sk-live-42" with "[SECRET]" (a detected secret), in text order.
Protection fakeProtection(std::u16string_view text);

// Records what the worker did, in order, across threads.
class EventLog {
public:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

// A protector factory that records every call and answers with fakeProtection.
class ProtectorProbe {
public:
    ProtectorFactory factory()
    {
        return [this](const Preferences& preferences, DetectorChoice model) -> Protector {
            return [this, preferences, model](std::u16string_view text) {
                {
                    std::lock_guard lock(mutex_);
                    calls_.push_back({std::u16string(text), preferences, model});
                }
                log.add("protect " + QString::fromStdU16String(std::u16string(text)).toStdString());
                gate.pass();
                return fakeProtection(text);
            };
        };
    }

    struct Call {
        std::u16string text;
        Preferences preferences;
        DetectorChoice model;
    };
    std::vector<Call> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    Gate gate;
    EventLog log;

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// A session in a temporary folder over the fakes above.
class SessionHarness {
public:
    SessionHarness();
    ~SessionHarness();

    std::filesystem::path settingsFile() const;
    QString defaultsFile() const { return dir.filePath(QStringLiteral("defaults.ini")); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    void write(const QString& name, const QByteArray& bytes) const;

    SessionServices services();
    Session& start();
    Session& session() { return *session_; }
    // Destroys the session, letting a held worker job go.
    void stop();

    // Runs the scan's pause and waits for the worker's result to be applied.
    void settle();
    // Protects `text` and waits for the result.
    void protect(const QString& text);
    // Enters restore mode with `reply` and waits for the restored text.
    void restoreReply(const QString& reply);

    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<ProtectorProbe> probe = std::make_shared<ProtectorProbe>();
    DocumentRead readDocument;
    std::function<void()> unloadModel;
    // Protect with the real engine instead of the probe's fake protection.
    bool realProtector = false;

private:
    std::unique_ptr<Session> session_;
};

// Processes events until `condition` holds; false after a generous timeout.
bool waitUntil(const std::function<bool()>& condition);

} // namespace hushmark::testing
