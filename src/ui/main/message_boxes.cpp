// Message boxes of the program, and their scripted stand-in for tests.
#include "ui/main/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace sk::ui {
namespace {

// A box shows its text as the characters they are: a name, a log's value or a file name
// that happens to look like markup must not be taken for formatting.
void plainBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

} // namespace

// Set by a Script's constructor and cleared by its destructor; while it is non-null every box is
// recorded instead of shown.
MessageBoxes::Script* MessageBoxes::script_ = nullptr;

QString ErrorBoxText(std::string_view message) {
    QByteArray bytes(message.data(), static_cast<qsizetype>(message.size()));
    // Compares bytes, so "Read beyond end of file" gains a full stop, while "Done." and "(none)"
    // keep their text because '.' and ')' do not sort after '.'. An empty message stays empty.
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > '.') bytes.append('.');
    return QString::fromLatin1(bytes);
}

MessageBoxes::Script::Script() {
    script_ = this;
}
MessageBoxes::Script::~Script() {
    script_ = nullptr;
}

QList<MessageBoxes::Shown> MessageBoxes::Script::takeShown() {
    // The list is returned and left empty, so the next call sees only boxes shown after this one.
    return std::exchange(shown_, {});
}

MessageBoxes::Answer MessageBoxes::Script::next(Answer fallback) {
    if (answers_.empty()) return fallback;
    const Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

void MessageBoxes::information(QWidget* parent, const QString& text) {
    const QString title = QStringLiteral("Information");
    if (script_) {
        script_->shown_.append({Kind::Information, title, text});
        // The answer is consumed although only OK exists, so queued answers stay in step with the
        // boxes shown.
        script_->next(Answer::Ok);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    plainBox(box);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool MessageBoxes::confirm(QWidget* parent, const QString& text) {
    const QString title = QStringLiteral("Confirm");
    if (script_) {
        script_->shown_.append({Kind::Confirmation, title, text});
        // An empty queue answers No, the same choice Escape makes on a real box.
        return script_->next(Answer::No) == Answer::Yes;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    plainBox(box);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Only a click on Yes, or Enter on the default button, returns true.
    return box.clickedButton() == yes;
}

void MessageBoxes::error(QWidget* parent, std::string_view message) {
    // Under a Script no box is returned and nothing is shown; otherwise the box is deleted once
    // its modal loop returns.
    if (const std::unique_ptr<QMessageBox> box{programBox(Kind::Error, parent, message)}) box->exec();
}

void MessageBoxes::notice(QWidget* parent, std::string_view message) {
    if (QMessageBox* box = programBox(Kind::Notice, parent, message)) {
        // The box deletes itself when closed and, being non-modal, show returns at once so the
        // caller goes on.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
}

QMessageBox* MessageBoxes::programBox(Kind kind, QWidget* parent, std::string_view message) {
    const QString title = QString::fromLatin1(kProgramName);
    const QString text = ErrorBoxText(message);
    if (script_) {
        script_->shown_.append({kind, title, text});
        script_->next(Answer::Ok);
        return nullptr;
    }
    // Error gets the critical icon and Notice the warning icon; the caller owns the returned box.
    auto* box = new QMessageBox(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::Warning, title, text,
                                QMessageBox::NoButton, parent);
    plainBox(*box);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    return box;
}

} // namespace sk::ui
