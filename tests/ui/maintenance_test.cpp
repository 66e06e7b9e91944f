// The player utilities driven through the main window: Delete Player, the two Delete Players
// rows and Delete Player Stats File, with the files they leave and what the window shows.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "support/test_dir.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"
#include "ui/window_fixture.h"

using sk::test::Rec;
using sk::test::RecordBytes;
using sk::ui::MessageBoxes;

namespace {

// What Delete Player makes of a record: these fields change, every other byte stays.
TPlayerRec deleted(TPlayerRec r) {
    r.NameLen = 0;
    r.Kills = r.Deaths = r.HitAverage = r.HitTotal = r.SkillPoints = 0;
    r.GamesPlayed = 1;
    return r;
}

std::string bytesOf(const std::vector<TPlayerRec>& recs) {
    std::string out;
    for (const TPlayerRec& r : recs)
        out += RecordBytes(r);
    return out;
}

} // namespace

class MaintenanceTest : public QObject, sk::test::WindowFixture {
    Q_OBJECT

    QListWidget* list() { return get<QListWidget>("ListBox1"); }
    void press(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    void select(const QString& name) {
        const auto found = list()->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list()->setCurrentItem(found.front());
    }
    QList<MessageBoxes::Shown> boxes() { return boxes_->takeShown(); }

private slots:
    void initTestCase() { sk::ui::PrepareApplication(); }

    void init() { setUpGame(); }
    void cleanup() { tearDownGame(); }

    // Every record carrying the selected name (bytes, case counts) is blanked in place with
    // the fields of a deleted record; the rest stays byte for byte and the list is rebuilt.
    void deletePlayerBlanksEveryRecordOfTheName() {
        TPlayerRec bob1 = Rec("Bob", 5, 2, 3, 150, 300, 40, 50, 77);
        TPlayerRec bob2 = Rec("Bob", 1, 9, 4, 20, 60, 8, 5, -3);
        // The name field keeps old characters beyond its length; they must survive.
        TPlayerRec ann = Rec("Ann", 2, 1, 1);
        std::memcpy(bob2.NameChars + 3, "xyz", 3);
        const TPlayerRec lowBob = Rec("bob", 4, 4, 2);
        const TPlayerRec latin = Rec("Zo\xeb", 1, 2, 1);
        dir_->WriteRecords("stats.log", {bob1, ann, lowBob, bob2, latin});
        QVERIFY(start());
        select("Bob");
        press("Button6");
        QCOMPARE(dir_->Read("stats.log"), bytesOf({deleted(bob1), ann, lowBob, deleted(bob2), latin}));
        QCOMPARE(listed(), (QStringList{"Ann", "bob", QString::fromLatin1("Zo\xeb")}));
        QVERIFY(list()->selectedItems().isEmpty());
        QCOMPARE(get<QLabel>("Label2")->text(), "Total Players: 3");

        // A name outside ASCII is matched as the bytes of the file.
        select(QString::fromLatin1("Zo\xeb"));
        press("Button6");
        QCOMPARE(dir_->Read("stats.log"), bytesOf({deleted(bob1), ann, lowBob, deleted(bob2), deleted(latin)}));
    }

    // Another process (the headless recorder, a cron job) holds the game folder: Delete
    // Player waits for it with the windows answering, then does its work on the file as
    // that process left it.
    void deletePlayerWaitsForAnotherProcess() {
        dir_->WriteRecords("stats.log", {Rec("Ann"), Rec("Ben")});
        QVERIFY(start());
        select("Ben");
        int ready[2];
        int go[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(go) == 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
            char c = 0;
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            (void)!::read(go[0], &c, 1);
            // What it leaves is what Delete Player must start from.
            const std::string bytes = bytesOf({Rec("Ann"), Rec("Ben"), Rec("Cid")});
            const int out = ::open("stats.log", O_WRONLY | O_TRUNC);
            (void)!::write(out, bytes.data(), bytes.size());
            ::_exit(0);
        }
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), 1);
        bool answeredWhileWaiting = false;
        QTimer::singleShot(100, [&] {
            answeredWhileWaiting = true;
            (void)!::write(go[1], "g", 1);
        });
        press("Button6");
        int status = 0;
        ::waitpid(holder, &status, 0);
        QVERIFY(answeredWhileWaiting);
        QCOMPARE(dir_->Read("stats.log"), bytesOf({Rec("Ann"), deleted(Rec("Ben")), Rec("Cid")}));
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
    }

    // With nothing selected the file stays as it is but the list is built again; without a
    // file that opens nothing happens, the list keeps its entries and its selection.
    void deletePlayerWithoutSelectionOrFile() {
        dir_->WriteRecords("stats.log", {Rec("Ann")});
        QVERIFY(start());
        const std::string bytes = bytesOf({Rec("Ann"), Rec("Ben")});
        dir_->Write("stats.log", bytes);
        press("Button6");
        QCOMPARE(dir_->Read("stats.log"), bytes);
        QCOMPARE(listed(), (QStringList{"Ann", "Ben"}));

        select("Ben");
        std::filesystem::remove("stats.log");
        press("Button6");
        QVERIFY(!dir_->Exists("stats.log"));
        QCOMPARE(listed(), (QStringList{"Ann", "Ben"}));
        QCOMPARE(list()->currentItem()->text(), "Ben");
        QVERIFY(list()->currentItem()->isSelected());
    }

    // Pruning keeps the records whose value is greater than the threshold (signed), in their
    // order and with their bytes; deleted records are tested like any other.
    void pruneKeepsRecordsAboveTheThreshold_data() {
        QTest::addColumn<bool>("bySkill");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QStringList>("kept");
        const QStringList all{"One", "Two", "Three", "Neg", "(deleted)"};
        // Games 1, 2, 3, 5, 1 (deleted); skill 10, 0, 20, -3, 0 (deleted).
        QTest::newRow("games 0: every record with a game stays, deleted ones too") << false << "0" << all;
        QTest::newRow("games 1: deleted records go") << false << "1" << QStringList{"Two", "Three", "Neg"};
        QTest::newRow("games 2") << false << "2" << QStringList{"Three", "Neg"};
        QTest::newRow("games hex $4") << false << "$4" << QStringList{"Neg"};
        QTest::newRow("skill -1: skill 0 stays") << true << "-1" << QStringList{"One", "Two", "Three", "(deleted)"};
        QTest::newRow("skill 0: skill 0 goes") << true << "0" << QStringList{"One", "Three"};
        QTest::newRow("skill -4, signed: -3 stays") << true << "  -4" << all;
        QTest::newRow("skill 0xFFFFFFFF is -1")
            << true << "0xFFFFFFFF" << QStringList{"One", "Two", "Three", "(deleted)"};
    }
    void pruneKeepsRecordsAboveTheThreshold() {
        QFETCH(bool, bySkill);
        QFETCH(QString, threshold);
        QFETCH(QStringList, kept);
        const std::vector<std::pair<QString, TPlayerRec>> recs{
            {"One", Rec("One", 1, 0, 1, 0, 0, 0, 0, 10)},
            {"Two", Rec("Two", 2, 0, 2, 0, 0, 0, 0, 0)},
            {"Three", Rec("Three", 3, 0, 3, 0, 0, 0, 0, 20)},
            {"Neg", Rec("Neg", 0, 9, 5, 0, 0, 0, 0, -3)},
            {"(deleted)", deleted(Rec("Old", 1, 1, 7, 1, 9, 8, 1, 1))},
        };
        std::vector<TPlayerRec> all, expected;
        for (const auto& [label, r] : recs) {
            all.push_back(r);
            if (kept.contains(label)) expected.push_back(r);
        }
        dir_->WriteRecords("stats.log", all);
        QVERIFY(start());
        const QStringList before = listed();

        auto* bar = get<QProgressBar>("ProgressBar1");
        int highest = -1;
        bool hiddenWhileCounting = false;
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            highest = std::max(highest, v);
            hiddenWhileCounting |= v > 0 && bar->isHidden();
        });
        auto* edit = get<QLineEdit>(bySkill ? "Edit4" : "Edit3");
        edit->setText(threshold);
        press(bySkill ? "Button8" : "Button7");

        QCOMPARE(dir_->Read("stats.log"), bytesOf(expected));
        QCOMPARE(highest, 5);
        QCOMPARE(bar->maximum(), 5);
        QVERIFY(!hiddenWhileCounting);
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->value(), 0);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!dir_->Exists("work.dat"));
        QCOMPARE(listed(), before); // pruning does not refresh the list
    }

    // A threshold that is not a number fails only when a record is tested: with records the
    // error box, the file unchanged and the edit keeping its text; a file without records is
    // rewritten empty and the edit emptied; without a file, or with an empty edit, nothing.
    void pruneWithAThresholdThatIsNoNumber_data() {
        QTest::addColumn<bool>("bySkill");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QByteArray>("file"); // "none": no stats file
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("editAfter");
        const QByteArray two = QByteArray::fromStdString(bytesOf({Rec("Ann"), Rec("Ben", 0, 0, 3)}));
        QTest::newRow("records, games") << false << "abc" << two << "'abc' is not a valid integer value."
                                        << "abc";
        QTest::newRow("records, skill, blank after") << true << "5 " << two << "'5 ' is not a valid integer value."
                                                     << "5 ";
        QTest::newRow("no records") << false << "abc" << QByteArray("") << ""
                                    << "";
        QTest::newRow("no stats file") << true << "abc" << QByteArray("none") << ""
                                       << "abc";
        QTest::newRow("empty edit") << false << "" << two << ""
                                    << "";
        QTest::newRow("damaged file") << true << "5" << two + "tail"
                                      << "Read beyond end of file."
                                      << "5";
    }
    void pruneWithAThresholdThatIsNoNumber() {
        QFETCH(bool, bySkill);
        QFETCH(QString, threshold);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, editAfter);
        const bool noFile = file == "none";
        QVERIFY(start());
        if (!noFile) dir_->Write("stats.log", file.toStdString());
        auto* edit = get<QLineEdit>(bySkill ? "Edit4" : "Edit3");
        edit->setText(threshold);
        press(bySkill ? "Button8" : "Button7");

        const QList<MessageBoxes::Shown> shown = boxes();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, MessageBoxes::Kind::Error);
            QCOMPARE(shown[0].text, message);
        }
        QCOMPARE(edit->text(), editAfter);
        QCOMPARE(dir_->Exists("stats.log"), !noFile);
        if (!noFile) QCOMPARE(QByteArray::fromStdString(dir_->Read("stats.log")), file);
        QVERIFY(!dir_->Exists("work.dat"));
        QVERIFY(get<QProgressBar>("ProgressBar1")->isHidden());
    }

    // Delete Player on a file with a trailing partial record reports the error and leaves the
    // file as it was, and the list is not rebuilt.
    void deletePlayerOnADamagedFile() {
        dir_->WriteRecords("stats.log", {Rec("Ann"), Rec("Ben")});
        QVERIFY(start());
        const std::string damaged = bytesOf({Rec("Ann"), Rec("Ben"), Rec("Cat")}) + "xx";
        dir_->Write("stats.log", damaged);
        select("Ann");
        press("Button6");
        const QList<MessageBoxes::Shown> shown = boxes();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Read beyond end of file.");
        QCOMPARE(dir_->Read("stats.log"), damaged);
        QCOMPARE(listed(), (QStringList{"Ann", "Ben"}));
    }

    // Delete Player Stats File asks first; on Yes the notice comes, then the file of the
    // selected game type is gone (the other one stays); on No nothing happens. The list is
    // not refreshed either way.
    void deleteStatsFile_data() {
        QTest::addColumn<QString>("gameType");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Adversarial, Yes") << "Adversarial" << true;
        QTest::newRow("Adversarial, No") << "Adversarial" << false;
        QTest::newRow("Cooperative, Yes") << "Cooperative" << true;
        QTest::newRow("Cooperative, No") << "Cooperative" << false;
    }
    void deleteStatsFile() {
        QFETCH(QString, gameType);
        QFETCH(bool, yes);
        dir_->WriteRecords("stats.log", {Rec("Ann")});
        dir_->WriteRecords("coop_stats.log", {Rec("Cid")});
        QVERIFY(start());
        if (gameType == "Cooperative") {
            get<QComboBox>("ComboBox2")->setEditText(gameType);
            form1()->ComboBox2Change();
        }
        const QStringList before = listed();
        boxes_->answer(yes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No);
        press("Button3");

        const QList<MessageBoxes::Shown> shown = boxes();
        QCOMPARE(shown.size(), yes ? 2 : 1);
        QCOMPARE(shown[0].kind, MessageBoxes::Kind::Confirmation);
        QCOMPARE(shown[0].text, "Are you sure you want to delete your " + gameType + " Stats file?");
        if (yes) {
            QCOMPARE(shown[1].kind, MessageBoxes::Kind::Information);
            QCOMPARE(shown[1].text, "Your " + gameType + " Stats file has been deleted.");
        }
        const bool adversarial = gameType == "Adversarial";
        QCOMPARE(dir_->Exists("stats.log"), !(yes && adversarial));
        QCOMPARE(dir_->Exists("coop_stats.log"), !(yes && !adversarial));
        QCOMPARE(listed(), before);
    }

    // Before the first activation no game type is chosen: the box asks for one.
    void deleteStatsFileWithoutGameType() {
        dir_->WriteRecords("stats.log", {Rec("Ann")});
        TForm1 form; // never shown, so never activated
        QTest::mouseClick(form.findChild<QPushButton*>("Button3"), Qt::LeftButton);
        const QList<MessageBoxes::Shown> shown = boxes();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBoxes::Kind::Information);
        QCOMPARE(shown[0].text, " You must select a game type. ");
        QVERIFY(dir_->Exists("stats.log"));
    }
};

QTEST_MAIN(MaintenanceTest)
#include "maintenance_test.moc"
