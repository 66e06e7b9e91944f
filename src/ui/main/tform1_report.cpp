// "Save": the HTML page of the selected game type. Not built yet.
#include "ui/main/tform1.h"

void TForm1::Button1Click() {}
