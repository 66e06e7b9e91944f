/*
 * Sets up and tears down a scratch game directory for window tests. setUpGame saves the working
 * directory, makes a fresh test directory current and installs scripted message boxes. start then
 * creates the forms and waits for the main one to become active. tearDownGame reverses this,
 * destroying the forms before the directory, and fails the test if any shown box was never taken.
 * Helpers move focus away and back, and read the list's items.
 */
#include "ui/window_fixture.h"

#include <QMessageBox>
#include <QTest>

namespace sk::test {

void WindowFixture::setUpGame() {
    startDir_ = std::filesystem::current_path();
    dir_ = std::make_unique<TestDir>();
    std::filesystem::current_path(dir_->Path());
    boxes_ = std::make_unique<sk::ui::MessageBoxes::Script>();
}

void WindowFixture::tearDownGame() {
    // Forms are destroyed first, while the directory and box script they may use still exist.
    forms_ = {};
    std::filesystem::current_path(startDir_);
    dir_.reset();
    // The null check lets teardown run even when setUpGame never created the script.
    const QList<sk::ui::MessageBoxes::Shown> unexpected =
        boxes_ ? boxes_->takeShown() : QList<sk::ui::MessageBoxes::Shown>{};
    boxes_.reset();
    for (const auto& box : unexpected)
        qWarning() << "box not checked by the test:" << box.text;
    QVERIFY(unexpected.isEmpty());
}

bool WindowFixture::start() {
    forms_ = sk::ui::CreateForms();
    return QTest::qWaitForWindowActive(form1());
}

bool WindowFixture::leaveAndComeBack(const QString& via, QWidget* sibling, QWidget* back) {
    std::unique_ptr<QWidget> other;
    QWidget* between = sibling;
    // "message box" puts a box owned by back in between, "other" a new top-level widget, and any
    // other value the given sibling.
    if (via == "message box") {
        other = std::make_unique<QMessageBox>(QMessageBox::Information, "Information", "Done.", QMessageBox::Ok, back);
        between = other.get();
    } else if (via == "other") {
        other = std::make_unique<QWidget>();
        between = other.get();
    }
    between->show();
    if (!activate(between)) return false;
    // Only a window created here is hidden; a passed sibling stays shown.
    if (other) other->hide();
    return activate(back);
}

bool WindowFixture::activate(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QStringList WindowFixture::listed() const {
    const auto* list = get<QListWidget>("ListBox1");
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace sk::test
