// The rankings window: its layout, built from the tables below, and its paging.
//
// The whole form is made in code rather than in a .ui file: apart from the group box and
// three buttons it is a grid of 90 labels, 14 header texts and 18 rules, all placed by the
// same few column positions, which a table states once and Designer would repeat 120 times.
#include "ui/rankings/tform2.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>

#include "ui/main/guarded.h"
#include "ui/main/program_windows.h"

namespace {

// The columns of the table, left to right. The header of a column may stand a little left
// of its rows (Skill Points), and texts of one line sit on the lower header line.
struct Column {
    int x;
    int headerX;
    const char* header1; // upper header line, nullptr for none
    const char* header2; // lower header line
};
constexpr Column kColumns[] = {
    {8, 8, nullptr, "Rank"},       {48, 48, nullptr, "Name"},
    {248, 240, "Skill", "Points"}, {288, 288, nullptr, "Kills"},
    {328, 328, nullptr, "Deaths"}, {376, 376, "Shots", "Fired"},
    {424, 424, "Shots", "Taken"},  {472, 472, "Average", "Hit Percentage"},
    {560, 560, "Games", "Played"},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
static_assert(kColumnCount * TForm2::kRows == 90);

constexpr int kHeaderTop1 = 24;
constexpr int kHeaderTop2 = 40;
constexpr int kFirstRowTop = 64;
constexpr int kRowPitch = 24;
constexpr int kRowHeight = 14;
constexpr int kGroupWidth = 609;
constexpr int kGroupHeight = 297;
constexpr int kLastColumnRight = kGroupWidth - 8;

QFont pixelFont(const char* family, int pixels, bool bold) {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFrame* rule(QWidget* parent, QFrame::Shape shape, const QRect& where) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(where);
    return line;
}

QString number(std::int64_t v) {
    return QString::number(v);
}

// The rule on the left of column c (1 and up), a little left of its texts and its header.
int ruleX(int c) {
    return std::min(kColumns[c].x, kColumns[c].headerX) - 4;
}

// A cell shows its text as far as its column goes; one cut off there is shown whole in a
// tooltip (as plain text: a name may look like markup).
void setCell(QLabel* cell, const QString& text) {
    cell->setText(text);
    const bool cut = cell->fontMetrics().horizontalAdvance(text) > cell->width();
    cell->setToolTip(cut ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : QString());
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Player Rankings"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/skirmora-stats.png")));
    // 634 x 383 overall, the frame of a fixed dialog border and its title bar included.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(626, 356);
    move(229, 314);
    setFont(pixelFont("MS Sans Serif", 11, false));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, kGroupWidth, kGroupHeight);
    GroupBox1->setFont(pixelFont("Verdana", 11, true));
    buildTable();

    const auto button = [this](const char* name, const char* caption, int x, int width) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 320, width, 25);
        return b;
    };
    Button3 = button("Button3", "Previous 10", 8, 89);
    Button2 = button("Button2", "Next 10", 104, 97);
    Button1 = button("Button1", "Close", 296, 75);

    const auto guarded = [this](void (TForm2::*handler)()) {
        return [this, handler] { sk::ui::Guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm2::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm2::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm2::Button3Click));
}

void TForm2::buildTable() {
    // The group box's own font is bold; the table's texts choose theirs.
    const QFont headerFont = pixelFont("Verdana", 9, true);
    const QFont rowFont = pixelFont("Verdana", 11, false);
    const QFont rankFont = pixelFont("Verdana", 11, true);

    int staticText = 0;
    const auto header = [&](const char* text, int x, int y, int right) {
        auto* t = new QLabel(QString::fromLatin1(text), GroupBox1);
        t->setObjectName(QStringLiteral("StaticText%1").arg(++staticText));
        t->setTextFormat(Qt::PlainText);
        t->setFont(headerFont);
        t->setGeometry(x, y, right - x, 12);
    };

    for (int c = 0; c < kColumnCount; ++c) {
        const Column& col = kColumns[c];
        // Every text of a column ends before the rule that divides it from the next one: a
        // text too long for its column is cut there rather than written over its neighbour.
        const int right = c + 1 < kColumnCount ? ruleX(c + 1) - 1 : kLastColumnRight;
        if (col.header1) header(col.header1, col.headerX, kHeaderTop1, right);
        header(col.header2, col.headerX, kHeaderTop2, right);

        for (int r = 0; r < kRows; ++r) {
            auto* label = new QLabel(GroupBox1);
            const int index = c * kRows + r;
            label->setObjectName(QStringLiteral("Label%1").arg(index + 1));
            label->setTextFormat(Qt::PlainText);
            label->setFont(c == 0 ? rankFont : rowFont);
            label->setGeometry(col.x, kFirstRowTop + kRowPitch * r, right - col.x, kRowHeight);
            labels_[static_cast<std::size_t>(index)] = label;
        }
    }

    // Bevel rules: under the header, between the rows, between the columns.
    const int top = kHeaderTop1 - 4;
    const int bottom = kGroupHeight - 6;
    rule(GroupBox1, QFrame::HLine, QRect(4, kFirstRowTop - 6, kGroupWidth - 8, 2));
    for (int r = 1; r < kRows; ++r)
        rule(GroupBox1, QFrame::HLine, QRect(4, kFirstRowTop + kRowPitch * r - 6, kGroupWidth - 8, 2));
    for (int c = 1; c < kColumnCount; ++c)
        rule(GroupBox1, QFrame::VLine, QRect(ruleX(c), top, 2, bottom - top));
}

void TForm2::showFirstRanks() {
    for (int r = 0; r < kRows; ++r)
        setCell(labels_[static_cast<std::size_t>(r)], number(r + 1));
}

void TForm2::fillPage(std::int64_t s) {
    static const TPlayerRec blank{};
    for (int r = 0; r < kRows; ++r) {
        const std::int64_t rank = s + r + 1;
        const bool ranked = rank >= 1 && rank <= static_cast<std::int64_t>(RankBuf.size());
        const TPlayerRec& rec = ranked ? RankBuf[static_cast<std::size_t>(rank - 1)] : blank;
        const std::string_view name = rec.Name();
        const std::int32_t fields[] = {rec.SkillPoints, rec.Kills,      rec.Deaths,     rec.RoundsFired,
                                       rec.RoundsTaken, rec.HitAverage, rec.GamesPlayed};
        const auto at = [this, r](int column) { return labels_[static_cast<std::size_t>(column * kRows + r)]; };
        setCell(at(0), number(rank));
        // Names are the stats file's bytes, one Latin-1 character each.
        setCell(at(1), QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        for (int f = 0; f < 7; ++f)
            setCell(at(2 + f), number(fields[f]));
    }
}

// --- Handlers ---

bool TForm2::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && sk::ui::TakeOverActivation(this))
        sk::ui::Guarded(this, [this] { FormActivate(); });
    return QWidget::event(e);
}

// Every activation (taking over from the main window) shows page one. Unlike a pass, this
// does not handle pending events itself: the fill is 90 label texts, painted when control is
// back in the event loop, and pumping events from inside an activation would let the next
// activation run inside it.
void TForm2::FormActivate() {
    if (!isVisible()) show();
    fillPage(0);
    PageStart = 0;
    Button3->setEnabled(false);
}

void TForm2::Button2Click() {
    Button3->setEnabled(true);
    PageStart += kRows;
    fillPage(PageStart);
}

// "Previous 10" can be enabled on page one (a view that found no stats file enables it
// over a window still shown); there are no ranks before 1, so the page stays.
void TForm2::Button3Click() {
    PageStart = std::max<std::int64_t>(0, PageStart - kRows);
    Button3->setEnabled(PageStart >= 1);
    fillPage(PageStart);
}

// The ranking is let go entirely, and the hidden window keeps no player's rows either.
void TForm2::Button1Click() {
    hide();
    Button2->setEnabled(true);
    Button3->setEnabled(true);
    RankBuf.clear();
    RankBuf.shrink_to_fit();
    fillPage(PageStart);
}
