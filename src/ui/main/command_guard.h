// Guards for the long commands of the main window. A command that pumps window events
// disables the controls whose handlers must not run meanwhile and enables them again when
// it ends, however it ends: an error that abandons the command must not leave the window
// half usable until the program is restarted.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QVariant>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace sk::ui {

// Disables its widgets in the order given and enables them again in the same order, at
// end() or on destruction. Guards may overlap (the recorder's and a ranking's share
// controls): each widget counts the guards holding it and is enabled only when the last
// one lets go, so one command ending cannot free a control another still needs disabled.
class CommandGuard {
public:
    CommandGuard(std::initializer_list<QWidget*> widgets) : CommandGuard(std::vector<QWidget*>(widgets)) {}
    explicit CommandGuard(const std::vector<QWidget*>& widgets) {
        widgets_.reserve(widgets.size());
        for (QWidget* w : widgets) {
            if (!w) continue;
            w->setProperty(kHeld, w->property(kHeld).toInt() + 1);
            w->setEnabled(false);
            widgets_.emplace_back(w);
        }
    }
    ~CommandGuard() { end(); }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

    void end() {
        for (const QPointer<QWidget>& w : widgets_) {
            if (!w) continue;
            const int held = w->property(kHeld).toInt() - 1;
            w->setProperty(kHeld, held > 0 ? QVariant(held) : QVariant());
            if (held <= 0) w->setEnabled(true);
        }
        widgets_.clear();
    }

private:
    static constexpr const char* kHeld = "skirmoraGuardsHeld";
    std::vector<QPointer<QWidget>> widgets_;
};

// The progress bar of a long pass: shown from show() on, hidden and reset to 0 at end()
// or on destruction, also when the pass was abandoned by an error.
class ProgressShown {
public:
    explicit ProgressShown(QProgressBar* bar) : bar_(bar) {}
    ~ProgressShown() { end(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

    void show() {
        if (!bar_) return;
        bar_->show();
        shown_ = true;
    }
    void end() {
        if (!bar_ || !shown_) return;
        bar_->hide();
        bar_->setValue(0);
        shown_ = false;
    }

private:
    QPointer<QProgressBar> bar_;
    bool shown_ = false;
};

} // namespace sk::ui
