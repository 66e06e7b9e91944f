// The main window driven through its widgets: start-up, game type selection, activation,
// the player list, error reports, pictures, links and Exit. Each test runs in a fresh game
// directory and builds the windows the way the program does.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "support/test_dir.h"
#include "ui/main/busy_scope.h"
#include "ui/main/jpeg_picture.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"
#include "ui/window_fixture.h"

using sk::test::Rec;
using sk::ui::MessageBoxes;

// Registers the record vector as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::vector<TPlayerRec>)

namespace {

// Receives what the window hands to the desktop's "open" action.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order they arrived, compared as a whole at the end of linksOpenTheirAddresses.
    QList<QUrl> opened;
public slots:
    // setUrlHandler calls this slot by the name "open" with the URL, so the name must stay as it
    // is.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// Each test runs between init and cleanup, which call the fixture's setUpGame and tearDownGame.
class MainWindowTest : public QObject, sk::test::WindowFixture {
    Q_OBJECT

    // A user replacing the whole text of a box at once, as with a paste over a selection.
    void pasteInto(QComboBox* box, const QString& s) {
        // The clipboard holds the whole text, so a single paste makes a single edit and the
        // handler never sees partial words.
        QGuiApplication::clipboard()->setText(s);
        // Select all first, so the paste replaces the text rather than inserting into it.
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    }
    void typeInto(QLineEdit* edit, const QString& s) {
        // After select all, the first typed key replaces the text and each further key is its own
        // edit, one change per character.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, s);
    }
    // Opens the drop-down list and picks the entry `row` with the keyboard.
    void pick(QComboBox* box, int row) {
        // The key is sent only once the list is on screen, so the choice arrives the way a user's
        // does and fires the box's activation.
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        view->setCurrentIndex(box->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }
    void expectGameType(const QString& gameType, const QString& edit1) {
        // All five places that show the game type must agree after each switch.
        QCOMPARE(QString::fromStdString(form1()->SelectedGameType), gameType);
        QCOMPARE(get<QLineEdit>("Edit1")->text(), edit1);
        QCOMPARE(text("Label49"), gameType + " Players");
        QCOMPARE(get<QComboBox>("ComboBox1")->currentText(), gameType);
        QCOMPARE(get<QComboBox>("ComboBox2")->currentText(), gameType);
    }

private slots:
    // Runs once, before any test.
    void initTestCase() { sk::ui::PrepareApplication(); }

    void init() { setUpGame(); }
    void cleanup() { tearDownGame(); }

    void startsWithoutStatsFile() {
        // No stats.log was written, so start-up must cope with a missing file.
        QVERIFY(start());
        QVERIFY(listed().isEmpty());
        QCOMPARE(text("Label2"), "Total Players: 0");
        QCOMPARE(text("Label3"), "Total Kills: 0");
        QCOMPARE(text("Label4"), "Total Deaths: 0");
        expectGameType("Adversarial", "Stats_adver.html");
        QCOMPARE(form1()->windowTitle(), "Brannik's Skirmora Stats  Version 3.1");
        QVERIFY(forms_.form2->isHidden());
        QCOMPARE(forms_.form2->windowTitle(), "Player Rankings");
        // Start-up leaves the focus on Button2, where the focus-order cycle in layoutAndFocusOrder
        // begins and ends.
        QCOMPARE(QApplication::focusWidget(), get<QPushButton>("Button2"));
    }

    void listsPlayersWithTotals_data() {
        QTest::addColumn<std::vector<TPlayerRec>>("records");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("totals");
        // A record with an empty name counts as deleted even with kills and deaths. In its row the
        // totals are 2 players, 2+3=5 kills and 1+3=4 deaths.
        TPlayerRec deleted = Rec("Gone", 100, 100);
        deleted.SetName("");
        // Sorted ignoring case. Totals are 4 players, 1+3+5+7=16 kills and 2+4+6+8=20 deaths.
        QTest::newRow("case ignored in the order")
            << std::vector{Rec("bravo", 1, 2), Rec("Alpha", 3, 4), Rec("delta", 5, 6), Rec("Charlie", 7, 8)}
            << QStringList{"Alpha", "bravo", "Charlie", "delta"} << "4 16 20";
        QTest::newRow("deleted records neither listed nor counted")
            << std::vector{Rec("Kim", 2, 1), deleted, Rec("Lee", 3, 3)} << QStringList{"Kim", "Lee"} << "2 5 4";
        // Duplicates are all listed and counted. Blanks are kept and sort first, so " Sam " comes
        // before "Sam".
        QTest::newRow("same name twice, blanks kept")
            << std::vector{Rec("Sam", 1, 0), Rec(" Sam ", 1, 0), Rec("Sam", 1, 0)} << QStringList{" Sam ", "Sam", "Sam"}
            << "3 3 0";
        // Kills: 2147483647+1 wraps to -2147483648. Deaths: -5 plus -2147483648 wraps to
        // 2147483643.
        QTest::newRow("sums wrap at 32 bits") << std::vector{Rec("A", 2147483647, -5), Rec("B", 1, -2147483647 - 1)}
                                              << QStringList{"A", "B"} << "2 -2147483648 2147483643";
        // Names starting with bytes above 127 come after the ASCII names. É and é compare equal,
        // so the next letter puts élan before Émile.
        QTest::newRow("Latin-1 letters sort among the others")
            << std::vector{Rec("Zed"), Rec("\xC9mile"), Rec("eve"), Rec("\xE9lan")}
            << QStringList{"eve", "Zed", QString::fromLatin1("\xE9lan"), QString::fromLatin1("\xC9mile")} << "4 0 0";
        // A file of zero bytes, as opposed to a missing one, lists nothing and reports no error.
        QTest::newRow("empty file") << std::vector<TPlayerRec>{} << QStringList{} << "0 0 0";
    }
    void listsPlayersWithTotals() {
        QFETCH(std::vector<TPlayerRec>, records);
        QFETCH(QStringList, names);
        QFETCH(QString, totals);
        // Written before start so that the first listing reads these records.
        dir_->WriteRecords("stats.log", records);
        QVERIFY(start());
        QCOMPARE(listed(), names);
        // The totals column packs players, kills and deaths into one space-separated string.
        const QStringList n = totals.split(' ');
        QCOMPARE(text("Label2"), "Total Players: " + n[0]);
        QCOMPARE(text("Label3"), "Total Kills: " + n[1]);
        QCOMPARE(text("Label4"), "Total Deaths: " + n[2]);
        // Later commands compare names as the file's bytes: the entries give them back.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(form1()->listedName(i), names[i].toLatin1().toStdString());
        // The list starts with nothing selected.
        QCOMPARE(get<QListWidget>("ListBox1")->selectedItems().size(), 0);
    }

    void typingCooperativeSwitchesOnlyWhenExact_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("ComboBox1") << "ComboBox1";
        QTest::newRow("ComboBox2") << "ComboBox2";
    }
    void typingCooperativeSwitchesOnlyWhenExact() {
        QFETCH(QString, box);
        // The two files hold different players, so the listing shows which file was read.
        dir_->WriteRecords("stats.log", {Rec("AdvOne", 1, 1)});
        dir_->WriteRecords("coop_stats.log", {Rec("CoopOne", 2, 2), Rec("CoopTwo", 3, 3)});
        QVERIFY(start());
        // Edit1 is changed first, so a switch shows up as the reset to the game type's default
        // page name.
        typeInto(get<QLineEdit>("Edit1"), "mine.html");
        auto* combo = get<QComboBox>(box.toLatin1().constData());
        // Select all and erase, so the box is empty before typing starts.
        QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        const QString word = "Cooperative";
        // Every prefix short of the whole word, from "C" to "Cooperativ", must leave the type,
        // page name, label and list alone.
        for (qsizetype i = 0; i < word.size() - 1; ++i) {
            QTest::keyClick(combo->lineEdit(), word[i].toLatin1());
            QCOMPARE(combo->currentText(), word.left(i + 1));
            QCOMPARE(QString::fromStdString(form1()->SelectedGameType), "Adversarial");
            QCOMPARE(get<QLineEdit>("Edit1")->text(), "mine.html");
            QCOMPARE(text("Label49"), "Adversarial Players");
            QCOMPARE(listed(), QStringList{"AdvOne"});
        }
        // The last letter makes the text exactly "Cooperative", and only that switches.
        QTest::keyClick(combo->lineEdit(), 'e');
        expectGameType("Cooperative", "Stats_coop.html");
        QCOMPARE(listed(), (QStringList{"CoopOne", "CoopTwo"}));
        QCOMPARE(text("Label2"), "Total Players: 2");
    }

    void inexactTextChangesNothing_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        for (const char* box : {"ComboBox1", "ComboBox2"}) {
            // Text differing in case, spacing or a missing letter, or empty text, must not count
            // as a match.
            for (const char* typed : {"cooperative", "COOPERATIVE", "Cooperative ", " Cooperative", "Cooperativ", ""})
                QTest::addRow("%s '%s'", box, typed) << box << typed;
        }
    }
    void inexactTextChangesNothing() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        dir_->WriteRecords("stats.log", {Rec("AdvOne")});
        dir_->WriteRecords("coop_stats.log", {Rec("CoopOne")});
        QVERIFY(start());
        typeInto(get<QLineEdit>("Edit1"), "mine.html");
        // Rewritten after start, so a listing that stays "AdvOne" proves nothing was reloaded.
        dir_->WriteRecords("stats.log", {Rec("AdvOne"), Rec("AdvTwo")}); // a refresh would show it
        auto* combo = get<QComboBox>(box.toLatin1().constData());
        pasteInto(combo, typed);
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(QString::fromStdString(form1()->SelectedGameType), "Adversarial");
        QCOMPARE(get<QLineEdit>("Edit1")->text(), "mine.html");
        QCOMPARE(text("Label49"), "Adversarial Players");
        // The box that was not edited still shows Adversarial.
        const char* other = box == "ComboBox1" ? "ComboBox2" : "ComboBox1";
        QCOMPARE(get<QComboBox>(other)->currentText(), "Adversarial");
        QCOMPARE(listed(), QStringList{"AdvOne"});
    }

    void pickingAnEntryRunsTheHandlerOnce_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("gameType");
        for (const char* box : {"ComboBox1", "ComboBox2"}) {
            QTest::addRow("%s, the entry shown", box) << box << 0 << "Adversarial";
            QTest::addRow("%s, the other entry", box) << box << 1 << "Cooperative";
        }
    }
    void pickingAnEntryRunsTheHandlerOnce() {
        QFETCH(QString, box);
        QFETCH(int, row);
        QFETCH(QString, gameType);
        QVERIFY(start());
        typeInto(get<QLineEdit>("Edit1"), "mine.html");
        // A damaged file reports once per listing: the number of error boxes counts the runs.
        dir_->WriteRecords(gameType == "Adversarial" ? "stats.log" : "coop_stats.log", {Rec("Pat")},
                           "0123456789abcdef");
        // Row 0 picks the entry already shown, and it must still run the handler exactly once.
        pick(get<QComboBox>(box.toLatin1().constData()), row);
        // Either pick resets Edit1 from "mine.html" to the type's default page name.
        expectGameType(gameType, gameType == "Adversarial" ? "Stats_adver.html" : "Stats_coop.html");
        QCOMPARE(listed(), QStringList{"Pat"});
        const auto shown = boxes_->takeShown();
        QCOMPARE(shown.size(), 1);
        // The message given for a file whose last record is cut short.
        QCOMPARE(shown[0].text, "Read beyond end of file.");
    }

    void activationRefreshesOnlyWhenComingFromForm2_data() {
        QTest::addColumn<QString>("via");
        QTest::newRow("from the rankings window") << "Form2";
        QTest::newRow("from a message box over it") << "message box";
        // A window the program does not track, as another program's window is.
        QTest::newRow("from another window") << "other";
    }
    void activationRefreshesOnlyWhenComingFromForm2() {
        QFETCH(QString, via);
        const bool viaForm2 = via == "Form2";
        // Written before start, then rewritten with a second player after the switch. Only a fresh
        // listing shows CoopTwo.
        dir_->WriteRecords("coop_stats.log", {Rec("CoopOne")});
        QVERIFY(start());
        pick(get<QComboBox>("ComboBox2"), 1);
        expectGameType("Cooperative", "Stats_coop.html");
        typeInto(get<QLineEdit>("Edit1"), "mine.html");
        dir_->WriteRecords("coop_stats.log", {Rec("CoopOne"), Rec("CoopTwo")});

        // Leaves Form1 by the route named in via, then activates it again.
        QVERIFY(leaveAndComeBack(via, forms_.form2.get(), form1()));
        if (viaForm2) {
            expectGameType("Cooperative", "Stats_coop.html");
            QCOMPARE(listed(), (QStringList{"CoopOne", "CoopTwo"}));
        } else {
            // Any other route keeps the user's edit and the old list.
            QCOMPARE(get<QLineEdit>("Edit1")->text(), "mine.html");
            QCOMPARE(listed(), QStringList{"CoopOne"});
        }
    }

    void unreadableListKeepsPreviousTotals_data() {
        QTest::addColumn<QString>("coopFile");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        // An empty coopFile means no coop file is written: an empty list and no error box.
        QTest::newRow("missing") << "" << QStringList{} << "";
        // 100 bytes: one whole record and 16 bytes of the next.
        QTest::newRow("damaged") << "0123456789abcdef" << QStringList{"Zoe"} << "Read beyond end of file.";
    }
    void unreadableListKeepsPreviousTotals() {
        QFETCH(QString, coopFile);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        dir_->WriteRecords("stats.log", {Rec("Ann", 4, 1), Rec("Bob", 6, 2)});
        // The tail goes after Zoe's record, making the file end in a partial record.
        if (!coopFile.isEmpty()) dir_->WriteRecords("coop_stats.log", {Rec("Zoe", 9, 9)}, coopFile.toStdString());
        QVERIFY(start());
        pick(get<QComboBox>("ComboBox2"), 1);
        QCOMPARE(listed(), names);
        QCOMPARE(text("Label49"), "Cooperative Players");
        // The totals still show the Adversarial file's figures, 2 players, 4+6=10 kills and 1+2=3
        // deaths, while the label already says Cooperative.
        QCOMPARE(text("Label2"), "Total Players: 2");
        QCOMPARE(text("Label3"), "Total Kills: 10");
        QCOMPARE(text("Label4"), "Total Deaths: 3");
        const auto shown = boxes_->takeShown();
        if (error.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, MessageBoxes::Kind::Error);
            QCOMPARE(shown[0].title, "Brannik's Skirmora Stats");
            QCOMPARE(shown[0].text, error);
        }
        QVERIFY(form1()->isVisible()); // the program goes on
    }

    void damagedFileAtStartUp() {
        // 100 bytes of 'x': one whole record of arbitrary content, then a partial one.
        dir_->Write("stats.log", std::string(100, 'x'));
        QVERIFY(start());
        const auto shown = boxes_->takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Read beyond end of file.");
        // After the error the totals stay at zero, although the one whole record is listed.
        QCOMPARE(text("Label2"), "Total Players: 0");
        QCOMPARE(listed().size(), 1); // the one whole record, whatever its bytes make of it
        // Closing the error box gave the activation back to Form1: no second listing.
        QVERIFY(activate(form1()));
        QVERIFY(boxes_->takeShown().isEmpty());
    }

    void brokenPictureLeavesItsControlEmpty() {
        QVERIFY(start());
        auto* image1 = get<QLabel>("Image1");
        auto* image2 = get<QLabel>("Image2");
        // Both pictures load at start-up with their full sizes.
        QCOMPARE(image1->pixmap().size(), QSize(400, 96));
        QCOMPARE(image2->pixmap().size(), QSize(180, 60));
        QByteArray broken = sk::ui::TitlePictureBytes();
        // A third of the title picture's bytes no longer decodes, while the sponsor picture stays
        // intact.
        broken.truncate(broken.size() / 3);
        form1()->showPictures(broken, sk::ui::SponsorPictureBytes());
        QVERIFY(image1->pixmap().isNull());
        QCOMPARE(image2->pixmap().size(), QSize(180, 60));
        // The window still takes clicks after the failed picture.
        QTest::mouseClick(get<QPushButton>("Button5"), Qt::LeftButton); // still working
        QVERIFY(form1()->isVisible());
    }

    void linksOpenTheirAddresses() {
        UrlRecorder recorder;
        // Sends both schemes to the recorder instead of the desktop.
        QDesktopServices::setUrlHandler("https", &recorder, "open");
        QDesktopServices::setUrlHandler("mailto", &recorder, "open");
        QVERIFY(start());
        QCOMPARE(text("Label14"), "Brannik");
        QCOMPARE(text("Label15"), "stats@skirmora-stats.example");
        // Each click lands inside its label. Label14's click must add nothing.
        QTest::mouseClick(get<QLabel>("Image1"), Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(get<QLabel>("Image2"), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(get<QLabel>("Label15"), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(get<QLabel>("Label14"), Qt::LeftButton, {}, QPoint(5, 5)); // no link
        // Handlers are removed before the recorder goes out of scope.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("mailto");
        // Only three URLs, in click order: the title picture's, the sponsor picture's, then the
        // mail address.
        QCOMPARE(recorder.opened, (QList<QUrl>{QUrl("https://skirmora-stats.example/"),
                                               QUrl("https://sponsor.example/?ref=skirmora-stats"),
                                               QUrl("mailto:stats@skirmora-stats.example")}));
    }

    void exitEndsTheEventLoop_data() {
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("Exit button") << false;
        QTest::newRow("title bar close") << true;
    }
    void exitEndsTheEventLoop() {
        QFETCH(bool, titleBar);
        QVERIFY(start());
        // Deferred with a zero timer, so the click or close happens inside the loop that exec
        // starts below.
        QTimer::singleShot(0, form1(), [&] {
            if (titleBar)
                form1()->close();
            else
                QTest::mouseClick(get<QPushButton>("Button2"), Qt::LeftButton);
        });
        // If the loop has not ended after 5 seconds, the guard ends it with 99, so the comparison
        // fails instead of the test hanging.
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(99); });
        guard.start(5000);
        // exec returns 0 only when the window's own exit ended the loop.
        QCOMPARE(QApplication::exec(), 0);
    }

    // A handler that pumps events (as the recorder loop does) is running when the user asks
    // to end: the window stays open and working, and the program ends when it returns.
    void exitWaitsForABusyHandler() {
        dir_->WriteRecords("stats.log", {Rec("Ann")});
        QVERIFY(start());
        bool handlerDone = false;
        int quitsWhileBusy = 0;
        // Counts aboutToQuit signals sent before the handler finished. Any such signal means the
        // exit did not wait.
        connect(qApp, &QCoreApplication::aboutToQuit, form1(), [&] { quitsWhileBusy += handlerDone ? 0 : 1; });
        QTimer::singleShot(0, form1(), [&] {
            // While busy is alive, Exit only marks an exit as pending and the loop keeps running.
            // The exit happens once this scope ends.
            sk::ui::BusyScope busy;
            QTest::mouseClick(get<QPushButton>("Button2"), Qt::LeftButton);
            QCoreApplication::processEvents();
            // close returns false while an exit is pending, and the window stays visible.
            QVERIFY(!form1()->close()); // the title bar's close is refused for now
            QVERIFY(form1()->isVisible());
            QVERIFY(sk::ui::ExitPending());
            dir_->WriteRecords("stats.log", {Rec("Ann"), Rec("Ben")});
            // Button5 still works during the wait: the list now shows Ben, who was written after
            // Exit.
            QTest::mouseClick(get<QPushButton>("Button5"), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(listed(), (QStringList{"Ann", "Ben"}));
            handlerDone = true;
        });
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(99); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(handlerDone);
        QCOMPARE(quitsWhileBusy, 0);
        // The pending mark is cleared once the exit has happened.
        QVERIFY(!sk::ui::ExitPending());
    }

    // A group box's frame starts at the box's top edge, halfway down its caption, so every
    // control placed in the box (and the player list lying over " Player Data Utilities")
    // sits below the frame's top line, in both windows.
    void controlsSitInsideTheirFrames() {
        QVERIFY(start());
        for (QWidget* form : {static_cast<QWidget*>(form1()), static_cast<QWidget*>(form2())}) {
            const QImage shot = form->grab().toImage();
            for (const QGroupBox* box : form->findChildren<QGroupBox*>()) {
                // The top line, found right of the caption: the first row unlike the one above it.
                const int x = box->x() + box->width() - 12;
                int line = box->y() + 1;
                // Scans down from just below the top edge until the pixel differs from the one at
                // the edge.
                while (line < box->y() + box->height() && shot.pixel(x, line) == shot.pixel(x, box->y()))
                    ++line;
                // The line must lie within half a font height, plus one pixel, of the box's top.
                QVERIFY2(line - box->y() <= box->fontMetrics().height() / 2 + 1, qPrintable(box->objectName()));
                QList<QWidget*> inside = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                // ListBox1 is not a child of GroupBox3 but lies over it, so it is checked against
                // that frame as well.
                if (box == get<QGroupBox>("GroupBox3")) inside << get("ListBox1");
                for (const QWidget* w : inside) {
                    const int top = w->mapTo(form, QPoint(0, 0)).y();
                    // Each control's top must sit at least 2 pixels below the frame line, measured
                    // in the form's coordinates.
                    QVERIFY2(top >= line + 2, qPrintable(box->objectName() + " " + w->objectName()));
                }
            }
        }
    }

    void layoutAndFocusOrder() {
        QVERIFY(start());
        // The window has a fixed size: its minimum and maximum are equal.
        QCOMPARE(form1()->size(), QSize(642, 423));
        QCOMPARE(form1()->minimumSize(), form1()->maximumSize());
        QCOMPARE(form1()->pos(), QPoint(194, 108));
        QCOMPARE(form1()->palette().color(QPalette::Window), QColor(192, 192, 192));
        auto* bar = get<QProgressBar>("ProgressBar1");
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->orientation(), Qt::Vertical);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        // The list lies over the group box around it, the version label over the picture.
        QCOMPARE(form1()->childAt(300, 160), get<QListWidget>("ListBox1")->viewport());
        QCOMPARE(form1()->childAt(8 + 362, 8 + 92), get<QLabel>("Label1"));
        QCOMPARE(get<QLabel>("Label49")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(get<QLabel>("Label29")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        // Save's caption in the colour of every other button's, so an enabled Save looks enabled.
        QCOMPARE(get<QPushButton>("Button1")->palette().color(QPalette::ButtonText),
                 get<QPushButton>("Button2")->palette().color(QPalette::ButtonText));

        // 16 Tab presses go once around the whole cycle and come back to Button2.
        const QStringList order{"Button2", "Button1", "Edit1",    "ComboBox1", "Edit2",   "CheckBox1",
                                "Button3", "Button5", "Button6",  "ComboBox2", "Button7", "Edit3",
                                "Button8", "Edit4",   "ListBox1", "Button4",   "Button2"};
        // Starts from the widget focused at start-up.
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            // An editable box gives the focus to its text field.
            if (qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
            visited << w->objectName();
        }
        QCOMPARE(visited, order);

        // Saved to the temp directory for a person to look at. Nothing compares it.
        const QString shot = QDir::temp().filePath("skirmora-main-window.png");
        QVERIFY(form1()->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }
};

// Creates the application and runs every private slot as a test. The moc include is needed because
// the Q_OBJECT classes are declared in this file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
