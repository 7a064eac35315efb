/*
 * Checks a piece of text from outside and makes it the session's source, or answers with a
 * sentence saying why not. A socket request enters at handle(), which either just raises the
 * window or decodes the payload for protectSelection(). There the text is checked, then the
 * session, then the window is raised, and the user is asked if existing text would be lost.
 * prompting_ holds off further requests until an answer or the requester's departure settles that
 * question.
 */
#include "app/desktop/SelectionService.h"

#include "app/session/Session.h"
#include "core/documents/BatchExport.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>

namespace hushmark {

namespace {

const QString kNoText = QStringLiteral("Select plain text before using Hushmark.");
const QString kTooLong = QStringLiteral("Select a shorter passage for Hushmark.");
const QString kBusy = QStringLiteral("Finish your current Hushmark operation and try again.");

// Invalid UTF-8 is no plain text.
std::optional<QString> decode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The conversion happens only as the QString is made, so the error flag means something only
    // after that line. Stateless makes a sequence cut off at the end an error too.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

SelectionService::SelectionService(Session& session, QObject* parent) : QObject(parent), session_(session) {}

SelectionService::Prompt SelectionService::replacePrompt(std::function<QWidget*()> parent)
{
    return [parent](std::function<void(bool)> answer) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Hushmark"),
                                    QStringLiteral("Replace the current text?"), QMessageBox::NoButton, parent());
        box->setObjectName(QStringLiteral("replacePrompt"));
        box->setInformativeText(QStringLiteral("Continuing clears the current review and restore mappings."));
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [box, replace, answer] {
            answer(box->clickedButton() == replace);
        });
        box->open();
        // The box deletes itself on closing, hence the guard. reject() also makes finished() fire
        // with a false answer, which the caller must be ready to ignore.
        return std::function<void()>([guard = QPointer<QMessageBox>(box)] {
            if (guard) guard->reject();
        });
    };
}

bool SelectionService::blocked() const
{
    return session_.reading() || session_.batch().has_value() || session_.unavailable() || prompting_;
}

void SelectionService::reveal()
{
    if (reveal_) reveal_();
}

void SelectionService::protectSelection(const std::optional<QString>& text, Reply reply, QObject* requester)
{
    if (!text || text->isEmpty()) return reply(kNoText);
    if (text->size() > BatchExport::textLimit) return reply(kTooLong);
    // A second request while the replace prompt is open is refused like any other
    // unfinished operation.
    if (blocked()) return reply(kBusy);
    reveal();

    auto take = [this, text = *text, reply] {
        session_.clear();
        session_.setSource(text);
        reply(std::nullopt);
    };
    if (session_.source().isEmpty() || !prompt_) return take();

    prompting_ = true;
    QPointer<SelectionService> self(this);
    // Whichever comes first, the answer or the requester's departure, settles it.
    auto settled = std::make_shared<bool>(false);
    const std::function<void()> dismiss = prompt_([self, take, reply, settled](bool replace) {
        if (!self || *settled) return;
        *settled = true;
        // Cleared before blocked() is asked again, which would otherwise count this very prompt
        // and report the session as busy.
        self->prompting_ = false;
        if (!replace) return reply(std::nullopt);
        // The state may have moved on while the prompt was open.
        if (self->blocked()) return reply(kBusy);
        take();
    });
    if (!requester) return;
    // settled is set before dismiss(), since closing the box runs the answer function with false;
    // without the flag a reply would go to a requester that is gone.
    connect(requester, &QObject::destroyed, this, [this, dismiss, settled] {
        if (*settled) return;
        *settled = true;
        prompting_ = false;
        if (dismiss) dismiss();
    });
}

void SelectionService::handle(const InstanceRequest& request, Reply reply, QObject* requester)
{
    if (request.kind == InstanceRequest::Kind::show) {
        reveal();
        return reply(std::nullopt);
    }
    // Tested before decoding: the cut can fall inside a character and would then be reported as no
    // plain text. If the limit were 10 units, the sender would stop at 31 bytes, and 31 is more
    // than 30.
    if (request.payload.size() > 3 * qsizetype(BatchExport::textLimit)) {
        // Cut off on the way: more than three bytes per unit were sent, so the text
        // is longer than the limit whatever it holds.
        return reply(kTooLong);
    }
    protectSelection(decode(request.payload), std::move(reply), requester);
}

} // namespace hushmark
