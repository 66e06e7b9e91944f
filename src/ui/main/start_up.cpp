// Application set-up and the creation of the two windows.
#include "ui/main/start_up.h"

#include <QApplication>
#include <QFont>
#include <QThread>

#include "store/game_folder.h"
#include "ui/main/form_style.h"

namespace sk::ui {

void PrepareApplication() {
    // The form was drawn with Verdana and MS Sans Serif. Where they are not installed
    // (most Linux systems), DejaVu Sans stands in: it descends from the same humanist
    // design as Verdana and has close widths, so the texts keep to their places.
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    // A fixed pixel layout needs a style whose metrics do not change with the desktop theme.
    QApplication::setStyle(new FormStyle);
    QApplication::setQuitOnLastWindowClosed(false);
    // While another process (the headless recorder, a cron export) holds the game folder,
    // a command waits for it with the windows still answering.
    sk::SetLockWaitHook([] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    });
}

Forms CreateForms() {
    Forms forms;
    forms.form1 = std::make_unique<TForm1>();
    forms.form1->show();
    // Ask for the focus as well: under a bare X server (no window manager) nothing else
    // would make the new window active, and its first activation takes the game type.
    forms.form1->activateWindow();
    forms.form2 = std::make_unique<TForm2>();
    forms.form1->setRankingsWindow(forms.form2.get());
    return forms;
}

} // namespace sk::ui
