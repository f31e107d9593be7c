/*
 * Runs the hand-over through the injected steps and reports why it returned.
 */
#include "platform/cmenu.h"

uint32_t ycMenuRun(const YC_MENUSTEPS& steps) {
  if (steps.changeDir("/usr/gp2x") != 0) return YC_MENU_NOFOLDER;
  steps.exec("gp2xmenu");
  return YC_MENU_EXECFAILED;
}
