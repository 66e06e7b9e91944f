// The recorder switch driven through the real check box: ticking, logs merged while
// recording, the one further poll that unticking costs, a bad log set aside while recording
// goes on, a stats file error stopping it, Exit while recording, and the refusal during a
// long command.
//
// The recorder loop runs inside the click that ticks the box and polls only when control
// comes back to it, so a test cannot wait in place while it records. Its steps run from the
// event loop instead (Steps below), each once its condition holds.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "maintenance/ledger_commands.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"
#include "ui/main/busy_scope.h"
#include "ui/main/long_command.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"
#include "ui/window_fixture.h"

using sk::test::ResultsLogText;
using sk::ui::MessageBoxes;

namespace {

// Steps run one at a time from the event loop: each waits until its condition holds (checked
// every few milliseconds), then acts. A condition still false after the time limit fails the
// test and runs `abort`, which must end whatever loop is running.
class Steps : public QObject {
public:
    using Cond = std::function<bool()>;
    using Act = std::function<void()>;

    Steps& then(Act act) {
        return when([] { return true; }, std::move(act));
    }
    Steps& when(Cond ready, Act act) {
        steps_.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    void start(Act abort) {
        abort_ = std::move(abort);
        timer_.callOnTimeout(this, [this] { tick(); });
        timer_.start(5);
        deadline_.start();
    }
    [[nodiscard]] bool done() const { return steps_.empty(); }

private:
    struct Step {
        Cond ready;
        Act act;
    };
    void tick() {
        if (steps_.empty() || busy_) return;
        if (!steps_.front().ready()) {
            if (deadline_.elapsed() < 10000) return;
            timer_.stop();
            QTest::qFail("a step's condition did not come true", __FILE__, __LINE__);
            abort_();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        deadline_.restart();
        busy_ = true; // an action may pump events (the click that ticks the box runs the loop)
        step.act();
        busy_ = false;
    }
    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer deadline_;
    Act abort_;
    bool busy_ = false;
};

constexpr const char* kRecorderControls[] = {"ComboBox1", "ComboBox2", "Button1", "Button5", "Button3", "Button4",
                                             "Button6",   "Edit1",     "Edit3",   "Edit4",   "Button7", "Button8"};

} // namespace

class RecorderTest : public QObject, sk::test::WindowFixture {
    Q_OBJECT

    QCheckBox* box() { return get<QCheckBox>("CheckBox1"); }
    void click() { QTest::mouseClick(box(), Qt::LeftButton); }
    bool logThere() { return dir_->Exists("RSResults0.log"); }
    void writeLog(const std::string& name, const std::string& kills = "3") {
        dir_->Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", name, kills}}));
    }
    QStringList recordedNames() {
        QStringList names;
        if (!dir_->Exists("stats.log")) return names;
        for (const TPlayerRec& r : dir_->ReadRecords("stats.log"))
            names << QString::fromLatin1(r.Name().data(), static_cast<qsizetype>(r.Name().size()));
        return names;
    }
    QStringList errorBoxes() {
        QStringList texts;
        for (const MessageBoxes::Shown& s : boxes_->takeShown())
            texts << s.text;
        return texts;
    }

    // The window as the recorder leaves it: the label's text and colour, the twelve controls,
    // and those that stay enabled whatever the recorder does.
    void expectWindow(bool recordingShown) {
        auto* label = get<QLabel>("Label29");
        QCOMPARE(label->text(), recordingShown ? "Recording Player Stats" : "Stat Recorder is OFF");
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 recordingShown ? QColor(255, 0, 0) : QColor(128, 128, 128));
        for (const char* name : kRecorderControls)
            QVERIFY2(get(name)->isEnabled() != recordingShown, name);
        for (const char* name : {"Button2", "Edit2", "ListBox1", "CheckBox1"})
            QVERIFY2(get(name)->isEnabled(), name);
    }

private slots:
    void initTestCase() { sk::ui::PrepareApplication(); }

    void init() {
        setUpGame();
        dir_->WriteRecords("stats.log", {sk::test::Rec("Ann", 1, 1)});
        QVERIFY(start());
    }
    void cleanup() { tearDownGame(); }

    // Off → recording → off: logs arriving while the box is ticked are merged and removed,
    // the game's old logs 1 to 9 vanish, the list is not refreshed, and after the stop all
    // twelve controls are enabled, also one that was disabled before recording started.
    void recordsWhileTicked() {
        dir_->Write("RSResults4.log", "old");
        get("Edit3")->setEnabled(false);
        Steps steps;
        steps.then([&] { expectWindow(true); })
            .when([&] { return !dir_->Exists("RSResults4.log"); }, [&] { writeLog("Ben"); })
            .when([&] { return !logThere(); }, [&] { writeLog("Cat"); })
            .when([&] { return !logThere(); },
                  [&] {
                      QCOMPARE(recordedNames(), (QStringList{"Ann", "Ben", "Cat"}));
                      QCOMPARE(get<QListWidget>("ListBox1")->count(), 1);
                      expectWindow(true);
                      click();
                  });
        steps.start([&] { box()->setChecked(false); });
        click(); // returns when the loop has ended
        QVERIFY(steps.done());
        QVERIFY(!box()->isChecked());
        expectWindow(false);
        QCOMPARE(get<QListWidget>("ListBox1")->count(), 1);

        // The window keeps the ledger as the headless front end does: the stats file it
        // found first, then one entry a game, and the two agree.
        std::vector<sk::LedgerEntry> entries;
        sk::ReadLedgerForward(dir_->Path(), [&](const sk::LedgerEntry& e) { entries.push_back(e); });
        QCOMPARE(entries.size(), std::size_t{3});
        QVERIFY(entries[0].kind == sk::EntryKind::Base);
        QCOMPARE(entries[0].totals.at(0).Name(), "Ann");
        for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
            QVERIFY(entries[i].kind == sk::EntryKind::Game);
            QCOMPARE(entries[i].game, static_cast<std::int64_t>(i));
            QCOMPARE(entries[i].results.at(0).name, i == 1 ? "Ben" : "Cat");
        }
        QVERIFY(sk::VerifyStats(dir_->Path(), "Adversarial").Agree());
    }

    // The untick runs exactly one more poll: a log finished just as the box is unticked is
    // merged; one finished right after that poll stays for the next recording.
    void untickingPollsOnceMore() {
        bool unticking = false;
        bool afterLastPoll = false;
        connect(box(), &QCheckBox::toggled, this, [&](bool ticked) {
            if (ticked) return;
            unticking = true;
            writeLog("Ben");
        });
        // Connected after the window's handler, so for the untick this runs when the nested
        // run has returned (and for the tick once the whole loop has).
        connect(box(), &QCheckBox::clicked, this, [&] {
            if (!unticking || std::exchange(afterLastPoll, true)) return;
            QVERIFY(!logThere());
            writeLog("Cat");
        });
        Steps steps;
        steps.then([&] { click(); });
        steps.start([&] { box()->setChecked(false); });
        click();
        QVERIFY(steps.done());
        QVERIFY(afterLastPoll);
        QCOMPARE(recordedNames(), (QStringList{"Ann", "Ben"}));
        QVERIFY(logThere());
        expectWindow(false);
    }

    // A bad log in that one further poll is set aside and told in a box that does not
    // stop anything; the recorder is off as asked.
    void badLogInTheLastPollIsSetAside() {
        connect(box(), &QCheckBox::toggled, this, [&](bool ticked) {
            if (!ticked) writeLog("Ben", "five");
        });
        Steps steps;
        steps.then([&] { click(); });
        steps.start([&] { box()->setChecked(false); });
        click();
        QVERIFY(steps.done());
        const QStringList shown = errorBoxes();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("'five' is not a valid integer value. The results log was kept as "
                                     "RSResults0-rejected-"),
                 qPrintable(shown[0]));
        QVERIFY(!logThere());
        QVERIFY(!box()->isChecked());
        expectWindow(false);
    }

    // A log that cannot be merged is set aside, its message shown in a box that leaves the
    // recorder running, and the next game is merged.
    void badLogIsSetAsideAndRecordingGoesOn() {
        writeLog("Ben", "five");
        Steps steps;
        steps.when([&] { return !logThere(); }, [&] {
            QCOMPARE(boxes_->takeShown().size(), 1);
            expectWindow(true);
            writeLog("Cat");
        });
        steps.when([&] { return !logThere(); }, [&] { click(); });
        steps.start([&] { box()->setChecked(false); });
        click();
        QVERIFY(steps.done());
        QCOMPARE(recordedNames(), (QStringList{"Ann", "Cat"}));
        expectWindow(false);
    }

    // An error of the stats file stops recording, and the window says so: box unticked,
    // grey text, controls enabled, then the error box. The log waits for the next start.
    void statsFileErrorStopsRecording() {
        dir_->WriteRecords("stats.log", {sk::test::Rec("Ann", 1, 1)}, std::string(10, 'x'));
        writeLog("Ben");
        click();
        QCOMPARE(errorBoxes(), QStringList{"Read beyond end of file."});
        QVERIFY(!box()->isChecked());
        expectWindow(false);
        QVERIFY(logThere());
        dir_->Write("RSResults2.log", "old");
        QTest::qWait(2 * 200);
        QVERIFY(dir_->Exists("RSResults2.log")); // nothing polls any more
    }

    // "Exit" or the title bar's close while recording: recording goes on and the window keeps
    // working; the program ends only once the box is unticked and the loop has returned.
    void exitWaitsForTheRecorder_data() {
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("Exit button") << false;
        QTest::newRow("title bar close") << true;
    }
    void exitWaitsForTheRecorder() {
        QFETCH(bool, titleBar);
        bool loopReturned = false;
        bool endedEarly = false;
        // Tied to a local object: the connection must end with the locals it writes, or the
        // next row's exec() would write into this row's dead stack frame.
        QObject connectionScope;
        connect(qApp, &QCoreApplication::aboutToQuit, &connectionScope, [&] { endedEarly = !loopReturned; });
        Steps steps;
        steps
            .then([&] {
                if (titleBar)
                    QVERIFY(!form1()->close());
                else
                    QTest::mouseClick(get("Button2"), Qt::LeftButton);
            })
            .then([&] {
                QVERIFY(sk::ui::ExitPending());
                QVERIFY(form1()->isVisible());
                writeLog("Ben");
            })
            .when([&] { return !logThere(); },
                  [&] {
                      QVERIFY(sk::ui::ExitPending());
                      click();
                  });
        QTimer::singleShot(0, this, [&] {
            steps.start([&] { box()->setChecked(false); });
            click();
            loopReturned = true;
        });
        QTimer limit;
        limit.callOnTimeout([] { QCoreApplication::exit(99); });
        limit.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(steps.done());
        QVERIFY(loopReturned);
        QVERIFY(!endedEarly);
        QVERIFY(!sk::ui::ExitPending());
        QCOMPARE(recordedNames(), (QStringList{"Ann", "Ben"}));
    }

    // "Exit" while recording, then a poll fails on the stats file: the error box is shown, and
    // the program ends once it has been closed. Real boxes here: the fault was an event loop
    // already told to end, so that the box's own modal loop returned before it was ever seen.
    void exitPendingThenAPollError() {
        useRealBoxes();
        QStringList seen;
        QTimer closer;
        closer.callOnTimeout([&] {
            if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << shown->text();
                shown->done(0);
            }
        });
        closer.start(5);
        Steps steps;
        steps.then([&] { QTest::mouseClick(get("Button2"), Qt::LeftButton); }).then([&] {
            QVERIFY(sk::ui::ExitPending());
            dir_->WriteRecords("stats.log", {sk::test::Rec("Ann", 1, 1)}, "0123"); // a partial record
            writeLog("Ben");
        });
        QTimer::singleShot(0, this, [&] {
            steps.start([&] { box()->setChecked(false); });
            click();
        });
        QTimer limit;
        limit.callOnTimeout([] { QCoreApplication::exit(99); });
        limit.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(steps.done());
        QCOMPARE(seen, QStringList{"Read beyond end of file."});
    }

    // While "View Player Rankings" or "Save" works on a stats file the recorder does not start.
    void refusesDuringALongCommand() {
        dir_->Write("RSResults3.log", "old");
        writeLog("Ben");
        {
            const sk::ui::LongCommandScope running;
            click();
        }
        QVERIFY(!box()->isChecked());
        expectWindow(false);
        QVERIFY(logThere());
        QVERIFY(dir_->Exists("RSResults3.log"));
        QCOMPARE(recordedNames(), QStringList{"Ann"});
    }
};

QTEST_MAIN(RecorderTest)
#include "recorder_test.moc"
