// PLACEHOLDER, to be replaced at merge: Go is built in Form1Login.cpp. Delete this file (and its line
// in CMakeLists.txt) when Form1Login.cpp arrives; the flyouts call Form1::ImageLogin_Click().
#include "windows/records/Form1.h"

void Form1::ImageLogin_Click() {}
