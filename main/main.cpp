/*
 * Passes the command line to mainQuick and returns its exit code.
 */
#include "mainQuick.h"

int main(int argc, char** argv) { return mainQuick(argc, argv); }
