// The rankings window, Form2: the ranking of one game type, ten rows at a time. For now an
// empty window; it is hidden until "View Player Rankings" shows it.
#pragma once

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
};
