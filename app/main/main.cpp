/*
 * Passes the command line to runApp(), whose result becomes the exit status.
 */
#include "app/App.h"

int main(int argc, char** argv) { return runApp(argc, argv); }
