// What every window test stands on: a fresh game directory made current, a message box script
// that must have nothing left over at the end, the program's forms, and controls by object name.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "support/test_dir.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"

namespace sk::test {

// Inherited by a test class beside QObject; its init() calls setUpGame() and its cleanup()
// tearDownGame().
class WindowFixture {
protected:
    // A fresh game directory becomes current and message boxes go to a new script.
    void setUpGame();
    // Closes the forms, goes back to the old directory and removes the game's, then fails the
    // test if a box was shown that the test did not take.
    void tearDownGame();

    // From here on the program's real message boxes are shown, for a test about the boxes
    // themselves; it closes them as they come.
    void useRealBoxes() { boxes_.reset(); }

    // Start-up as the program does it, up to the main window's first activation.
    bool start();
    static bool activate(QWidget* w);
    // Activates another window, then `back` again. `via` names it: "message box" (a box over
    // `back`), "other" (a window of another program, as the desktop sees it) or any other
    // text for `sibling`, the program's other window.
    static bool leaveAndComeBack(const QString& via, QWidget* sibling, QWidget* back);

    [[nodiscard]] TForm1* form1() const { return forms_.form1.get(); }
    [[nodiscard]] TForm2* form2() const { return forms_.form2.get(); }

    template <class T = QWidget> static T* get(const QWidget* form, const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // A control of the main window.
    template <class T = QWidget> T* get(const char* name) const { return get<T>(form1(), name); }
    QString text(const char* label) const { return get<QLabel>(label)->text(); }
    // The entries of the main window's player list, top to bottom.
    QStringList listed() const;

    std::unique_ptr<TestDir> dir_;
    std::unique_ptr<sk::ui::MessageBoxes::Script> boxes_;
    sk::ui::Forms forms_;

private:
    std::filesystem::path startDir_;
};

} // namespace sk::test
