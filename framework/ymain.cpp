// The program's entry: everything happens in the platform instance.
#include "framework/cevent.h"

int main(int argc, char** argv) { return ycMain(argc, argv); }
