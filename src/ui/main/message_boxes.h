// The program's message boxes: information, confirmation and the error report. Every box
// the program shows comes through here, so tests can answer boxes in advance instead of
// facing a modal loop.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <deque>
#include <string_view>

class QMessageBox;

namespace sk::ui {

// The program's name, title of the error box.
inline constexpr char kProgramName[] = "Brannik's Skirmora Stats";

// The error report's text: the message with a full stop added when its last character sorts
// after "." (byte order), so "Read beyond end of file" reads "Read beyond end of file.".
// The core's messages are single-byte text.
QString ErrorBoxText(std::string_view message);

class MessageBoxes {
public:
    enum class Kind { Information, Confirmation, Error, Notice };
    enum class Answer { Ok, Yes, No };
    struct Shown {
        Kind kind;
        QString title;
        QString text;
    };

    // Title "Information", one button "OK".
    static void information(QWidget* parent, const QString& text);
    // Title "Confirm", "&Yes" (the default) and "&No" (also Escape). True when answered Yes.
    static bool confirm(QWidget* parent, const QString& text);
    // The error report: error icon, one OK button, titled with the program's name.
    static void error(QWidget* parent, std::string_view message);
    // A warning that does not stop the caller: the box stays open beside the windows
    // while the recorder goes on polling. Titled and worded like the error report.
    static void notice(QWidget* parent, std::string_view message);

    // While a Script lives no box is shown: each is recorded and gets the next queued answer,
    // or OK (No for a confirmation) when the queue is empty.
    class Script {
    public:
        Script();
        ~Script();
        Script(const Script&) = delete;
        Script& operator=(const Script&) = delete;

        void answer(Answer a) { answers_.push_back(a); }
        // The boxes shown since the last call, oldest first.
        QList<Shown> takeShown();

    private:
        friend class MessageBoxes;
        Answer next(Answer fallback);
        std::deque<Answer> answers_;
        QList<Shown> shown_;
    };

private:
    // The error report's box (Error) or the notice's, not yet shown; nothing while a Script
    // answers, which has recorded it.
    static QMessageBox* programBox(Kind kind, QWidget* parent, std::string_view message);
    static Script* script_;
};

} // namespace sk::ui
