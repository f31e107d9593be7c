#include "framework/yarvframe.h"

ClassYarv::~ClassYarv() = default;

void ClassYarv::OnDisplayChange(ClassYDisplay*) {}
