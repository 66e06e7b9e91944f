// Player maintenance: Delete Player, the two Delete Players rows and Delete Player Stats
// File. Not built yet.
#include "ui/main/tform1.h"

void TForm1::Button6Click() {}
void TForm1::Button7Click() {}
void TForm1::Button8Click() {}
void TForm1::Button3Click() {}
