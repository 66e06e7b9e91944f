// "View Player Rankings" with the rankings window and its paging, and "Save" with the HTML
// page, driven through the real widgets; also the guard both hold while their pass runs.
// Each test runs in a fresh game directory and builds the windows the way the program does.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "ranking/rank_players.h"
#include "report/html_page.h"
#include "support/test_dir.h"
#include "ui/main/busy_scope.h"
#include "ui/main/command_guard.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"
#include "ui/window_fixture.h"

using sk::test::Rec;
using sk::ui::MessageBoxes;

namespace {

// The controls both passes hold: the eight users know, then the recorder's and pruning's.
const char* const kHeld[] = {"ComboBox1", "ComboBox2", "Button1", "Button5", "Button3", "Button4", "Button6",
                             "Edit1",     "CheckBox1", "Button7", "Button8", "Edit3",   "Edit4"};

// Players with different skills, some tied, some with negative fields; past ten, one deleted.
std::vector<TPlayerRec> players(int count) {
    std::vector<TPlayerRec> recs;
    for (int i = 0; i < count; ++i) {
        const int kills = (i * 7) % 11;
        recs.push_back(Rec("Player" + std::to_string(i), kills, i % 3, i + 1, 40 * i, 100 + i, 50 - i, i, 0));
    }
    if (count > 10) recs[1].SetName("");
    return recs;
}

QStringList expectedRow(const std::vector<TPlayerRec>& ranking, std::int64_t rank) {
    QStringList row{QString::number(rank)};
    if (rank < 1 || rank > static_cast<std::int64_t>(ranking.size())) {
        row << "";
        for (int f = 0; f < 7; ++f)
            row << "0";
        return row;
    }
    const TPlayerRec& r = ranking[static_cast<std::size_t>(rank - 1)];
    const std::string_view name = r.Name();
    row << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    for (const int v : {r.SkillPoints, r.Kills, r.Deaths, r.RoundsFired, r.RoundsTaken, r.HitAverage, r.GamesPlayed})
        row << QString::number(v);
    return row;
}

// The dark pixels a label draws: none for a text taken as markup that shows nothing.
int inkOf(QLabel* label) {
    const QImage image = label->grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

std::string pageText(const QString& s) {
    return s.toLatin1().toStdString();
}

} // namespace

class RankingsTest : public QObject, sk::test::WindowFixture {
    Q_OBJECT

    QPushButton* paging(const char* name) { return get<QPushButton>(form2(), name); }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // "View Player Rankings", up to Form2 having become the active window.
    bool view() {
        click(get<QPushButton>("Button4"));
        return QTest::qWaitForWindowActive(form2());
    }

    QStringList shownRow(int r) {
        QStringList row;
        for (int c = 0; c < 9; ++c)
            row << get<QLabel>(form2(), QStringLiteral("Label%1").arg(c * 10 + r).toLatin1().constData())->text();
        return row;
    }
    void expectPage(const std::vector<TPlayerRec>& ranking, std::int64_t pageStart) {
        QCOMPARE(form2()->PageStart, pageStart);
        for (int r = 1; r <= 10; ++r)
            QCOMPARE(shownRow(r), expectedRow(ranking, pageStart + r));
    }
    QStringList disabledHeld() {
        QStringList out;
        for (const char* name : kHeld)
            if (!get<QWidget>(name)->isEnabled()) out << name;
        return out;
    }
    // After every end of a pass, good or bad: the main window whole again, the bar gone.
    void expectWindowFreed() {
        QCOMPARE(disabledHeld(), QStringList{});
        QVERIFY(get<QProgressBar>("ProgressBar1")->isHidden());
        QCOMPARE(get<QProgressBar>("ProgressBar1")->value(), 0);
    }
    void expectOneBox(MessageBoxes::Kind kind, const QString& text) {
        const auto shown = boxes_->takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, kind);
        QCOMPARE(shown[0].text, text);
    }

private slots:
    void initTestCase() { sk::ui::PrepareApplication(); }

    void init() { setUpGame(); }
    void cleanup() { tearDownGame(); }

    // --- View Player Rankings and paging ---

    void pagesThroughTheRanking_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("empty file") << 0;
        QTest::newRow("3 records") << 3;
        QTest::newRow("exactly 10") << 10;
        QTest::newRow("25 records") << 25;
    }
    void pagesThroughTheRanking() {
        QFETCH(int, count);
        const std::vector<TPlayerRec> recs = players(count);
        const std::vector<TPlayerRec> ranking = sk::RankRecords(recs);
        dir_->WriteRecords("stats.log", recs);
        QVERIFY(start());
        get<QLineEdit>("Edit2")->setText("a comment");
        QVERIFY(view());

        QCOMPARE(form2()->GroupBox1->title(), " Adversarial Player Rankings ");
        QCOMPARE(form2()->RankBuf.size(), ranking.size());
        expectPage(ranking, 0);
        const bool pages = ranking.size() >= 10;
        QCOMPARE(paging("Button2")->isEnabled(), pages);
        QVERIFY(!paging("Button3")->isEnabled());
        expectWindowFreed();
        QCOMPARE(get<QLineEdit>("Edit2")->text(), "");
        QVERIFY(get<QLineEdit>("Edit2")->isEnabled());
        if (!qEnvironmentVariableIsEmpty("SKIRMORA_GRAB_DIR") && count == 25)
            form2()->grab().save(qEnvironmentVariable("SKIRMORA_GRAB_DIR") + "/rankings.png");
        if (!pages) return;

        // No upper bound: past the ranking come pages of blank rows.
        for (int page = 1; page <= 3; ++page) {
            click(paging("Button2"));
            expectPage(ranking, 10 * page);
            QVERIFY(paging("Button2")->isEnabled());
            QVERIFY(paging("Button3")->isEnabled());
        }
        for (int page = 2; page >= 0; --page) {
            click(paging("Button3"));
            expectPage(ranking, 10 * page);
            QCOMPARE(paging("Button3")->isEnabled(), page > 0);
        }
    }

    // Activation is the window taking over from the main window: that returns it to page
    // one. Coming back from another program, or from a message box over it, keeps the page.
    void activationFromTheMainWindowOnly_data() {
        QTest::addColumn<QString>("via");
        QTest::newRow("from the main window") << "Form1";
        QTest::newRow("from a message box over it") << "message box";
        // A window the program does not track, as another program's window is.
        QTest::newRow("from another program") << "other";
    }
    void activationFromTheMainWindowOnly() {
        QFETCH(QString, via);
        const std::vector<TPlayerRec> recs = players(25);
        dir_->WriteRecords("stats.log", recs);
        QVERIFY(start());
        QVERIFY(view());
        click(paging("Button2"));
        click(paging("Button2"));
        QCOMPARE(form2()->PageStart, 20);

        QVERIFY(leaveAndComeBack(via, form1(), form2()));
        const std::int64_t page = via == "Form1" ? 0 : 20;
        expectPage(sk::RankRecords(recs), page);
        QCOMPARE(paging("Button3")->isEnabled(), page > 0);
        QVERIFY(paging("Button2")->isEnabled());
    }

    // A view that finds no stats file enables "Previous 10" over the window still shown
    // at page one; it must not lead to ranks below 1.
    void previousOnPageOneStaysThere() {
        const std::vector<TPlayerRec> recs = players(25);
        dir_->WriteRecords("stats.log", recs);
        QVERIFY(start());
        QVERIFY(view());
        QVERIFY(activate(form1()));
        auto* box = get<QComboBox>("ComboBox1");
        box->setCurrentIndex(1);
        emit box->textActivated("Cooperative"); // no coop_stats.log
        QCOMPARE(QString::fromStdString(form1()->SelectedGameType), "Cooperative");
        click(get<QPushButton>("Button4"));
        QVERIFY(paging("Button3")->isEnabled());
        click(paging("Button3"));
        expectPage(sk::RankRecords(recs), 0);
        QVERIFY(!paging("Button3")->isEnabled());
        // The caption is set before the open: it names the game type asked for, although the
        // window still shows the ranking it was given before.
        QCOMPARE(form2()->GroupBox1->title(), " Cooperative Player Rankings ");
    }

    // Names are shown as the characters they are, each within its column: one that looks like
    // markup is not taken for it, and one too long for its column is cut before the rule that
    // divides it from the next and shown whole in a tooltip.
    void namesShownAsTheyAreWithinTheirColumn() {
        const std::string markup = "<script>alert(1)</script>";
        const std::string longName = std::string(10, 'W') + "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
        QCOMPARE(longName.size(), 50u);
        std::vector<TPlayerRec> recs = players(10);
        recs.push_back(Rec(markup, 90, 1, 1, 0, 0, 0, 0, 9000));
        recs.push_back(Rec(longName, 80, 1, 1, 0, 0, 0, 0, 8000));
        dir_->WriteRecords("stats.log", recs);
        QVERIFY(start());
        QVERIFY(view());

        QLabel* first = get<QLabel>(form2(), "Label11");
        QLabel* second = get<QLabel>(form2(), "Label12");
        QCOMPARE(first->text(), QString::fromStdString(markup));
        QVERIFY(inkOf(first) > 0);
        QCOMPARE(second->text(), QString::fromStdString(longName));
        QTextDocument tip;
        tip.setHtml(second->toolTip());
        QCOMPARE(tip.toPlainText(), QString::fromStdString(longName));

        // Every text of a column, headers and rows, ends before the next column's rule.
        QList<int> rules;
        for (const QFrame* f : form2()->GroupBox1->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            if (f->frameShape() == QFrame::VLine) rules << f->x();
        std::sort(rules.begin(), rules.end());
        QCOMPARE(rules.size(), 8);
        for (const QLabel* label : form2()->GroupBox1->findChildren<QLabel*>()) {
            const auto next = std::upper_bound(rules.begin(), rules.end(), label->x());
            if (next != rules.end()) QVERIFY2(label->geometry().right() < *next, qPrintable(label->objectName()));
        }
    }

    // The whole table fits the window at its fixed size: the tenth row inside the group box's
    // frame, the group box and the three buttons inside the window. Form2 carries the
    // program's icon as the main window does.
    void windowHoldsTheWholeTable() {
        QVERIFY(start());
        const QRect inFrame = form2()->GroupBox1->rect().adjusted(2, 2, -2, -2);
        for (int c = 0; c < 9; ++c) {
            const QLabel* tenth =
                get<QLabel>(form2(), QStringLiteral("Label%1").arg(c * 10 + 10).toLatin1().constData());
            QVERIFY2(inFrame.contains(tenth->geometry()), qPrintable(tenth->objectName()));
            QVERIFY(tenth->height() >= tenth->fontMetrics().height());
        }
        QCOMPARE(form2()->minimumSize(), form2()->maximumSize());
        for (const QWidget* w : {static_cast<QWidget*>(form2()->GroupBox1), static_cast<QWidget*>(paging("Button1")),
                                 static_cast<QWidget*>(paging("Button2")), static_cast<QWidget*>(paging("Button3"))})
            QVERIFY2(form2()->rect().contains(w->geometry()), qPrintable(w->objectName()));
        QCOMPARE(form2()->windowIcon().pixmap(32).toImage(), form1()->windowIcon().pixmap(32).toImage());
    }

    void closeLetsGoOfTheRanking() {
        dir_->WriteRecords("stats.log", players(25));
        QVERIFY(start());
        QVERIFY(view());
        click(paging("Button2"));
        click(paging("Button1"));
        QVERIFY(form2()->isHidden());
        QVERIFY(form2()->RankBuf.empty());
        QVERIFY(paging("Button2")->isEnabled());
        QVERIFY(paging("Button3")->isEnabled());
        for (int r = 1; r <= 10; ++r)
            QCOMPARE(shownRow(r).mid(1), expectedRow({}, r).mid(1));
        // Shown again without a new ranking: ranks beside blank rows.
        QVERIFY(activate(form1()));
        form2()->show();
        QVERIFY(activate(form2()));
        expectPage({}, 0);
    }

    void noStatsFileShowsNothing() {
        QVERIFY(start());
        click(get<QPushButton>("Button4"));
        QVERIFY(form2()->isHidden());
        expectWindowFreed();
        QVERIFY(!dir_->Exists("stats.log"));
        QVERIFY(boxes_->takeShown().isEmpty());
    }

    void damagedStatsFileIsReportedAndFreesTheWindow() {
        dir_->WriteRecords("stats.log", players(3), "0123456789abcdef");
        const std::string before = dir_->Read("stats.log");
        QVERIFY(start());
        boxes_->takeShown(); // the player list's report at start-up
        click(get<QPushButton>("Button4"));
        expectOneBox(MessageBoxes::Kind::Error, "Read beyond end of file.");
        QVERIFY(form2()->isHidden());
        expectWindowFreed();
        QCOMPARE(dir_->Read("stats.log"), before);
        QCOMPARE(dir_->Files(), std::vector<std::string>{"stats.log"});
    }

    // Form2 keeps its ranking while a new pass runs: "Close" in the middle of the pass
    // meets the old one, and the new one arrives whole at the end.
    void passReplacesTheShownRankingOnlyWhenDone() {
        dir_->WriteRecords("stats.log", players(3));
        QVERIFY(start());
        QVERIFY(view());
        const QStringList oldTop = shownRow(1);
        const std::vector<TPlayerRec> recs = players(15);
        dir_->WriteRecords("stats.log", recs);
        bool ran = false;
        QTimer::singleShot(0, form2(), [&] {
            ran = true;
            QCOMPARE(form2()->RankBuf.size(), 3u);
            QCOMPARE(shownRow(1), oldTop);
            click(paging("Button1"));
        });
        QVERIFY(activate(form1()));
        QVERIFY(view());
        QVERIFY(ran);
        QCOMPARE(form2()->RankBuf.size(), 14u);
        expectPage(sk::RankRecords(recs), 0);
        QVERIFY(paging("Button2")->isEnabled());
    }

    // --- The guard of both passes ---

    void passHoldsTheWindow_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("View Player Rankings") << "Button4";
        QTest::newRow("Save") << "Button1";
    }
    void passHoldsTheWindow() {
        QFETCH(QString, button);
        dir_->WriteRecords("stats.log", players(5));
        QVERIFY(start());
        QStringList heldDuringPass;
        bool busy = false;
        bool barShown = false;
        QTimer::singleShot(0, form1(), [&] {
            heldDuringPass = disabledHeld();
            busy = sk::ui::BusyScope::active();
            barShown = get<QProgressBar>("ProgressBar1")->isVisible();
        });
        click(get<QPushButton>(button.toLatin1().constData()));
        QStringList all;
        for (const char* name : kHeld)
            all << name;
        QCOMPARE(heldDuringPass, all);
        QVERIFY(busy);
        QVERIFY(get<QPushButton>("Button2")->isEnabled()); // Exit stays available
        if (button == "Button1") {
            QVERIFY(barShown);
            expectOneBox(MessageBoxes::Kind::Information, "Your HTML File was created successfully.");
        }
        expectWindowFreed();
    }

    // A pass over an empty file has nothing to show on the bar: an empty bar, not the busy
    // bar Qt draws for a maximum of 0 (behind Save's success box, which comes while it shows).
    void nothingToRankShowsAnEmptyBar_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Save") << "Button1";
        QTest::newRow("View Player Rankings") << "Button4";
    }
    void nothingToRankShowsAnEmptyBar() {
        QFETCH(QString, button);
        dir_->WriteRecords("stats.log", {});
        QVERIFY(start());
        click(get<QPushButton>(button.toLatin1().constData()));
        if (button == "Button1")
            expectOneBox(MessageBoxes::Kind::Information, "Your HTML File was created successfully.");
        // The range the pass gave the bar stays after it; the position is back at 0.
        auto* bar = get<QProgressBar>("ProgressBar1");
        QVERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), bar->minimum());
    }

    // Two commands holding the same control: it is free again only when both have ended,
    // in either order.
    void overlappingGuards() {
        QWidget a, b, c;
        auto second = std::make_unique<sk::ui::CommandGuard>(std::vector<QWidget*>{&b, &c});
        {
            sk::ui::CommandGuard first{&a, &b};
            QVERIFY(!a.isEnabled() && !b.isEnabled() && !c.isEnabled());
            second.reset();
            QVERIFY(!b.isEnabled());
            QVERIFY(c.isEnabled());
        }
        QVERIFY(a.isEnabled() && b.isEnabled());
        auto* gone = new QWidget;
        {
            sk::ui::CommandGuard held{gone, &a};
            delete gone; // a control destroyed meanwhile is skipped at the end
        }
        QVERIFY(a.isEnabled());
    }

    // --- Save ---

    void savePublishesThePage_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("no comment") << "" << QByteArray("None");
        QTest::newRow("blanks") << "   " << QByteArray("   ");
        QTest::newRow("130 characters") << QString(130, 'c') << QByteArray(120, 'c');
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("Grüße")
                                         << QByteArray("Gr\xFC\xDF"
                                                       "e");
    }
    void savePublishesThePage() {
        QFETCH(QString, comment);
        QFETCH(QByteArray, printed);
        std::vector<TPlayerRec> recs = players(4);
        recs.push_back(Rec("<b>Tom & \"Jerry\"</b>", 50, 1, 3, 30, 9, 8, 10));
        recs.push_back(Rec("Neg", -5, 0, 0, 0, 0, 0, 0, -5));
        dir_->WriteRecords("stats.log", recs);
        dir_->Write("Stats_adver.html", "an older page");
        QVERIFY(start());
        get<QLineEdit>("Edit2")->setText(comment);
        click(get<QPushButton>("Button1"));

        expectOneBox(MessageBoxes::Kind::Information, "Your HTML File was created successfully.");
        const std::vector<TPlayerRec> ranking = sk::RankRecords(recs);
        const std::string date = pageText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        const std::string page = dir_->Read("Stats_adver.html");
        QCOMPARE(page, sk::HtmlPage(ranking, date, "Adversarial", printed.toStdString()));
        QVERIFY(page.find("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;") != std::string::npos);
        QCOMPARE(dir_->ReadRecords("stats.log").size(), ranking.size());
        QCOMPARE(get<QLineEdit>("Edit2")->text(), "");
        expectWindowFreed();
    }

    void failedSaveLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("stats");    // "none", "good", "damaged"
        QTest::addColumn<QString>("pageName"); // Edit1
        QTest::addColumn<bool>("gameType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int info = static_cast<int>(MessageBoxes::Kind::Information);
        const int error = static_cast<int>(MessageBoxes::Kind::Error);
        QTest::newRow("no stats file") << "none"
                                       << "Stats_adver.html" << true << info
                                       << " .log file not found.  HTML file was NOT created.";
        QTest::newRow("no game type yet") << "good"
                                          << "Stats_adver.html" << false << info << " You must select a game type. ";
        QTest::newRow("empty page name") << "good"
                                         << "" << true << error << "I/O error 105.";
        QTest::newRow("folder not there") << "good"
                                          << "nowhere/Stats_adver.html" << true << error << "Invalid filename.";
        QTest::newRow("damaged stats file") << "damaged"
                                            << "Stats_adver.html" << true << error << "Read beyond end of file.";
    }
    void failedSaveLeavesEverythingAsItWas() {
        QFETCH(QString, stats);
        QFETCH(QString, pageName);
        QFETCH(bool, gameType);
        QFETCH(int, kind);
        QFETCH(QString, message);
        if (stats != "none") dir_->WriteRecords("stats.log", players(4), stats == "damaged" ? "0123" : "");
        dir_->Write("Stats_adver.html", "an older page");
        const std::vector<std::string> files = dir_->Files();
        const std::string statsBefore = stats == "none" ? "" : dir_->Read("stats.log");
        QVERIFY(start());
        boxes_->takeShown(); // a damaged file is reported by the player list at start-up
        if (!gameType) form1()->SelectedGameType.clear();
        get<QLineEdit>("Edit1")->setText(pageName);
        get<QLineEdit>("Edit2")->setText("kept");

        click(get<QPushButton>("Button1"));
        expectOneBox(static_cast<MessageBoxes::Kind>(kind), message);
        QCOMPARE(dir_->Read("Stats_adver.html"), "an older page");
        QCOMPARE(dir_->Files(), files);
        if (stats != "none") QCOMPARE(dir_->Read("stats.log"), statsBefore);
        QCOMPARE(get<QLineEdit>("Edit2")->text(), "kept");
        expectWindowFreed();
    }
};

QTEST_MAIN(RankingsTest)
#include "rankings_test.moc"
