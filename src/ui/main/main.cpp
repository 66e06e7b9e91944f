// skirmora-stats: the desktop program. It works on the files of the current directory,
// which is the game's directory.
#include <cstring>
#include <iostream>

#include <QApplication>

#include "intake/poll.h"
#include "store/process_setup.h"
#include "ui/main/guarded.h"
#include "ui/main/start_up.h"

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "skirmora-stats " SKIRMORA_VERSION "\n";
        return 0;
    }
    sk::SetUpProcess();
    QApplication app(argc, argv);
    sk::ui::PrepareApplication();
    // A poll or a rewrite cut short by a crash is finished or undone before any command
    // reads the files.
    sk::ui::Guarded(nullptr, [] { sk::RecoverInterrupted("."); });
    const sk::ui::Forms forms = sk::ui::CreateForms();
    return QApplication::exec();
}
