#pragma once

#include "primitives/ModulatedAllpass.h"
