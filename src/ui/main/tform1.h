// The main window, Form1: the game type, the player list and every command of the program.
// Its methods named after a control and an event are the handlers; each runs behind
// Guarded, so an error ends it with the program's error box.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}
class TForm2;
class QLabel;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The rankings window, which "View Player Rankings" fills and shows.
    void setRankingsWindow(TForm2* form2);
    [[nodiscard]] TForm2* rankingsWindow() const { return rankingsWindow_; }

    // Decodes and shows the two pictures; one that fails to decode leaves its control empty.
    void showPictures(const QByteArray& title, const QByteArray& sponsor);

    // The name of the player in row `row` of ListBox1, as the bytes of the stats file.
    // Entries show each byte as its Latin-1 character, so the bytes come back exactly.
    [[nodiscard]] std::string listedName(int row) const;

    // "Adversarial" or "Cooperative" from the first activation on; empty before it.
    // Only ComboBox1Change and ComboBox2Change write it.
    std::string SelectedGameType;

    // Handlers. They may raise sk::StatsError; the window calls them through Guarded.
    void ComboBox1Change(); // also the activation handler of the window
    void ComboBox2Change();
    void Button5Click(); // Refresh Players
    void Button2Click(); // Exit
    void Image1Click();
    void Image2Click();
    void Label15Click();

    // Handlers of the commands built on this window, each in its own source file.
    void CheckBox1Click(); // recorder switch
    void Button1Click();   // Save (HTML page)
    void Button4Click();   // View Player Rankings
    void Button6Click();   // Delete Player
    void Button7Click();   // Delete Players by games played
    void Button8Click();   // Delete Players by skill points
    void Button3Click();   // Delete Player Stats File

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectHandlers();
    void takeGameType(const QString& gameType, bool fromComboBox2);
    void windowActivated();
    void fitLabel(QLabel* label);

    std::unique_ptr<Ui::TForm1> ui;
    TForm2* rankingsWindow_ = nullptr;
};
