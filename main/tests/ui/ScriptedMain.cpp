// The program for the window walks: the main window also loads the QML file
// named by OSTREL_QML_TEST_SCRIPT, which drives its pages.
#include <QString>

#include "mainQuick.h"

int main(int argc, char** argv) { return mainQuick(argc, argv, qEnvironmentVariable("OSTREL_QML_TEST_SCRIPT")); }
