#pragma once

#include "ModuleReading.h"

// One reading of one battery unit as it goes into a reading store.
using UnitRecord = ModuleReading;
