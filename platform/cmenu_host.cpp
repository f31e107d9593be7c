#include "platform/cmenu.h"
#include "platform/host.h"

namespace {
uint32_t g_handOvers = 0;
}

// There is no menu program to return to: the process simply ends.
void ycMenuHandOver() { ++g_handOvers; }

uint32_t ycHostMenuHandOvers() { return g_handOvers; }
