// The page that "Save" writes, opened in a real browser (headless Chromium): the table must
// come out whole, one row per player with nine cells, and a name full of markup characters
// must stay text inside its cell. Skipped where no Chromium is installed.
#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include "support/test_dir.h"
#include "ui/main/start_up.h"
#include "ui/window_fixture.h"

using sk::test::Rec;

namespace {

// How Chromium serialises the text of that name: < > & escaped, the quote left as it is.
constexpr char kMarkupName[] = R"(<b>Tom & "Jerry"</b><td>)";
constexpr char kMarkupNameInDom[] = R"(&lt;b&gt;Tom &amp; "Jerry"&lt;/b&gt;&lt;td&gt;)";

int count(const QString& text, const QString& what) {
    return static_cast<int>(text.count(what));
}

} // namespace

class PageInBrowserTest : public QObject, sk::test::WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { sk::ui::PrepareApplication(); }
    void init() { setUpGame(); }
    void cleanup() { tearDownGame(); }

    void tableStaysWhole() {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty()) QSKIP("no chromium installed");

        dir_->WriteRecords("stats.log",
                           {Rec("Ann", 10, 2, 2, 100, 40, 30, 50), Rec(kMarkupName, 50, 1, 3, 30, 9, 8, 10),
                            Rec("Neg", -5, 0, 0, 0, 0, 0, 0, -5)});
        QVERIFY(start());
        QTest::mouseClick(get<QPushButton>("Button1"), Qt::LeftButton);
        forms_ = {};
        QCOMPARE(boxes_->takeShown().size(), 1);
        QVERIFY(dir_->Exists("Stats_adver.html"));

        const std::string profile = (*dir_ / "profile").string();
        const std::string page = "file://" + (*dir_ / "Stats_adver.html").string();
        std::string dom;
        const std::string options = " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                                    " --disable-background-networking --disable-component-update --disable-sync"
                                    " --user-data-dir='" +
                                    profile + "'";
        QCOMPARE(sk::test::RunCommand("timeout 60 '" + chromium.toStdString() + "'" + options + " --dump-dom '" + page +
                                          "' 2>/dev/null",
                                      &dom),
                 0);
        if (!qEnvironmentVariableIsEmpty("SKIRMORA_GRAB_DIR")) {
            sk::test::RunCommand(
                "timeout 60 '" + chromium.toStdString() + "'" + options + " --window-size=1000,600 --screenshot='" +
                qEnvironmentVariable("SKIRMORA_GRAB_DIR").toStdString() + "/page.png' '" + page + "' >/dev/null 2>&1");
        }

        const QString html = QString::fromStdString(dom);
        const qsizetype tableAt = html.indexOf(QStringLiteral("<table"));
        const qsizetype tableEnd = html.indexOf(QStringLiteral("</table>"));
        QVERIFY(tableAt >= 0 && tableEnd > tableAt);
        QCOMPARE(count(html, QStringLiteral("<table")), 1);
        const QString table = html.mid(tableAt, tableEnd - tableAt);
        // The header row, three players and the closing empty row; nine cells in each but the last.
        const QStringList rows = table.split(QStringLiteral("<tr>")).mid(1);
        QCOMPARE(rows.size(), 5);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(count(rows[r], QStringLiteral("<td")), 9);
        QCOMPARE(count(rows[4], QStringLiteral("<td")), 0);
        QVERIFY(rows[1].contains(QStringLiteral(">1</font>")));
        QVERIFY(rows[1].contains(QString::fromLatin1(kMarkupNameInDom)));
        QVERIFY(rows[2].contains(QStringLiteral(">Ann</font>")));
        QVERIFY(rows[3].contains(QStringLiteral(">-5</font>")));
        QCOMPARE(count(table, QStringLiteral("<b>")), 0);
    }
};

QTEST_MAIN(PageInBrowserTest)
#include "page_in_browser_test.moc"
