// "View Player Rankings": ranks the selected stats file and shows Form2. Not built yet.
#include "ui/main/tform1.h"

void TForm1::Button4Click() {}
