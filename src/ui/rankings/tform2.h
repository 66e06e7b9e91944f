// The rankings window, Form2: the ranking of one game type, ten rows at a time. Hidden
// until "View Player Rankings" of the main window gives it a ranking and shows it.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "store/player_rec.h"

class QGroupBox;
class QLabel;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    static constexpr int kRows = 10;

    // The ranking shown, best first: rank p is RankBuf[p - 1]. It is this window's own
    // copy, replaced by "View Player Rankings" only once its ranking pass has finished, so
    // paging or "Close" during a pass never meets half a ranking. Ranks past its end are
    // blank rows.
    std::vector<TPlayerRec> RankBuf;
    // The number of ranks before the page shown: 0 for ranks 1-10, 10 for 11-20, ...
    // Wide enough that "Next 10" has no upper bound a user could reach.
    std::int64_t PageStart = 0;

    // Handlers. FormActivate runs on every activation and at the end of "View Player Rankings".
    void FormActivate();
    void Button2Click(); // Next 10
    void Button3Click(); // Previous 10
    void Button1Click(); // Close

    // Row r (1 to 10) shows rank s + r: its rank label and its eight field labels.
    void fillPage(std::int64_t s);
    // The rank labels alone, "1" to "10", as shown while a pass prepares a new ranking.
    void showFirstRanks();

    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button1 = nullptr; // Close
    QPushButton* Button2 = nullptr; // Next 10
    QPushButton* Button3 = nullptr; // Previous 10

protected:
    bool event(QEvent* e) override;

private:
    void buildTable();

    // Label1..Label90: column c (0 to 8), row r (0 to 9) is Label(10 * c + r + 1).
    std::array<QLabel*, 9 * kRows> labels_{};
};
