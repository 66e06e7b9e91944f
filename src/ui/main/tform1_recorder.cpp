// The recorder switch of the main window (CheckBox1). Not built yet: the box can be ticked
// and nothing records. The loop will pump events and so must hold a sk::ui::BusyScope.
#include "ui/main/tform1.h"

void TForm1::CheckBox1Click() {}
