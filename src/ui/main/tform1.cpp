// The main window: layout from tform1.ui, game type selection, activation, the player list,
// Exit and the link actions.
#include "ui/main/tform1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStringList>
#include <QUrl>
#include <filesystem>

#include "maintenance/player_list.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/settings.h"
#include "ui/main/busy_scope.h"
#include "ui/main/guarded.h"
#include "ui/main/jpeg_picture.h"
#include "ui/main/program_windows.h"
#include "ui/rankings/tform2.h"
#include "ui_tform1.h"

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What taking a game type puts into the window.
struct GameTypeRow {
    std::string_view gameType;
    const char* pageFile; // default name of the HTML page, into Edit1
};
constexpr GameTypeRow kGameTypes[] = {
    {sk::kAdversarial, "Stats_adver.html"},
    {sk::kCooperative, "Stats_coop.html"},
};

// The form is drawn in pixels for 96 dots per inch, and so are its fonts: the .ui file
// gives them in points (8 pt for 11 px, 7 pt for 9 px), and they become pixel sizes here so
// text keeps its place on a screen of any resolution.
void usePixelFonts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->testAttribute(Qt::WA_SetFont) || w->font().pointSizeF() <= 0) continue;
        QFont f = w->font();
        f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
        w->setFont(f);
    }
}

// Sets a game type box's text from code, without running its change handler.
void setBoxText(QComboBox* box, const QString& text) {
    const QSignalBlocker blockBox(box);
    const QSignalBlocker blockEdit(box->lineEdit());
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(642, 423);
    move(194, 108);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/skirmora-stats.png")));
    usePixelFonts(this);

    ui->Label14->setText(fromView(sk::kAuthorName));
    ui->Label15->setText(fromView(sk::kContactEmail));
    // The labels take the size of their text, so a substitute font wider than the one the
    // form was drawn with cannot cut them off. Label1 is a fixed black box over the picture.
    // Every text is shown as its characters: none is markup, whatever it looks like.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        if (label != ui->Label1 && label != ui->Image1 && label != ui->Image2) fitLabel(label);
    }

    // No completion popup while typing: the text changes by keystrokes and by picks from the list.
    ui->ComboBox1->setCompleter(nullptr);
    ui->ComboBox2->setCompleter(nullptr);

    showPictures(sk::ui::TitlePictureBytes(), sk::ui::SponsorPictureBytes());
    for (QWidget* w : {ui->Image1, ui->Image2, ui->Label15})
        w->installEventFilter(this);
    connectHandlers();
    ui->Button2->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::connectHandlers() {
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { sk::ui::Guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    // A game type box runs its handler once per change made by the user: textEdited for
    // every keystroke that edits the text (never for text set from code), textActivated for
    // every entry picked from the list, also the one already shown.
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, guarded(&TForm1::ComboBox1Change));
    connect(ui->ComboBox1, &QComboBox::textActivated, this, guarded(&TForm1::ComboBox1Change));
    connect(ui->ComboBox2->lineEdit(), &QLineEdit::textEdited, this, guarded(&TForm1::ComboBox2Change));
    connect(ui->ComboBox2, &QComboBox::textActivated, this, guarded(&TForm1::ComboBox2Change));

    connect(ui->Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    connect(ui->Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(ui->CheckBox1, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox1Click));
    connect(ui->Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    connect(ui->Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
    connect(ui->Button6, &QPushButton::clicked, this, guarded(&TForm1::Button6Click));
    connect(ui->Button7, &QPushButton::clicked, this, guarded(&TForm1::Button7Click));
    connect(ui->Button8, &QPushButton::clicked, this, guarded(&TForm1::Button8Click));
    connect(ui->Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
}

void TForm1::setRankingsWindow(TForm2* form2) {
    rankingsWindow_ = form2;
}

void TForm1::showPictures(const QByteArray& title, const QByteArray& sponsor) {
    const QImage titleImage = sk::ui::DecodeJpeg(title);
    const QImage sponsorImage = sk::ui::DecodeJpeg(sponsor);
    ui->Image1->setPixmap(titleImage.isNull() ? QPixmap() : QPixmap::fromImage(titleImage));
    ui->Image2->setPixmap(sponsorImage.isNull() ? QPixmap() : QPixmap::fromImage(sponsorImage));
}

std::string TForm1::listedName(int row) const {
    const QListWidgetItem* item = ui->ListBox1->item(row);
    return item ? item->text().toLatin1().toStdString() : std::string();
}

void TForm1::fitLabel(QLabel* label) {
    label->resize(label->sizeHint());
}

// --- Game type ---

void TForm1::ComboBox1Change() {
    const QString text = ui->ComboBox1->currentText();
    for (const GameTypeRow& row : kGameTypes) {
        if (text == fromView(row.gameType)) return takeGameType(text, false);
    }
}

void TForm1::ComboBox2Change() {
    const QString text = ui->ComboBox2->currentText();
    for (const GameTypeRow& row : kGameTypes) {
        if (text == fromView(row.gameType)) return takeGameType(text, true);
    }
}

// The order of the updates is part of the behaviour: ComboBox1Change sets Edit1, Label49,
// then ComboBox2; ComboBox2Change sets ComboBox1 first. The list is refreshed last.
void TForm1::takeGameType(const QString& gameType, bool fromComboBox2) {
    const GameTypeRow* row = &kGameTypes[0];
    for (const GameTypeRow& r : kGameTypes) {
        if (gameType == fromView(r.gameType)) row = &r;
    }
    SelectedGameType = std::string(row->gameType);
    if (fromComboBox2) setBoxText(ui->ComboBox1, gameType);
    ui->Edit1->setText(QString::fromLatin1(row->pageFile));
    ui->Label49->setText(gameType + QStringLiteral(" Players"));
    fitLabel(ui->Label49);
    if (!fromComboBox2) setBoxText(ui->ComboBox2, gameType);
    Button5Click();
}

// --- Activation ---

bool TForm1::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) windowActivated();
    return QWidget::event(e);
}

void TForm1::windowActivated() {
    // Recorded before the handler runs: an error box it shows hands the activation back to
    // this window when it closes, and that must not count as coming from Form2.
    if (sk::ui::TakeOverActivation(this)) sk::ui::Guarded(this, [this] { ComboBox1Change(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const auto* w = static_cast<QWidget*>(watched);
        if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
            if (watched == ui->Image1) sk::ui::Guarded(this, [this] { Image1Click(); });
            if (watched == ui->Image2) sk::ui::Guarded(this, [this] { Image2Click(); });
            if (watched == ui->Label15) sk::ui::Guarded(this, [this] { Label15Click(); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

// --- Refresh Players ---

void TForm1::Button5Click() {
    ui->ListBox1->clear();
    const auto statsFile = sk::StatsFileOf(SelectedGameType);
    if (!statsFile) return;
    const auto listing = sk::ListPlayers(std::filesystem::path(*statsFile));
    if (!listing) return; // no file, or not writable: an empty list, the totals stay

    // One insertion of the whole, already sorted list: a sorted insert per name would make
    // a large file take seconds.
    QStringList names;
    names.reserve(static_cast<qsizetype>(listing->names.size()));
    for (const std::string& name : listing->names)
        names.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    ui->ListBox1->addItems(names);

    // A damaged file keeps the entries read so far, and the totals their last captions.
    if (listing->error) throw sk::StatsError(*listing->error);
    ui->Label2->setText(QStringLiteral("Total Players: ") + QString::number(listing->players));
    ui->Label3->setText(QStringLiteral("Total Kills: ") + QString::number(listing->kills));
    ui->Label4->setText(QStringLiteral("Total Deaths: ") + QString::number(listing->deaths));
    for (QLabel* label : {ui->Label2, ui->Label3, ui->Label4})
        fitLabel(label);
}

// --- Exit ---

void TForm1::Button2Click() {
    sk::ui::RequestExit();
}

void TForm1::closeEvent(QCloseEvent* e) {
    // While a handler pumps events the window stays open; the program ends when it returns.
    if (sk::ui::BusyScope::active())
        e->ignore();
    else
        e->accept();
    sk::ui::RequestExit();
}

// --- Links: the result of the desktop's "open" action is of no concern ---

void TForm1::Image1Click() {
    QDesktopServices::openUrl(QUrl(fromView(sk::kHomePage)));
}

void TForm1::Image2Click() {
    QDesktopServices::openUrl(QUrl(fromView(sk::kSponsorLink)));
}

void TForm1::Label15Click() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + fromView(sk::kContactEmail)));
}
