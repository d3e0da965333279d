#pragma once
// The action list and the screen opener of the application core.
#include "ActionList.h"
#include "ScreenOpener.h"

#include "Public_unit.h"
