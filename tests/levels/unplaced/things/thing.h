// A folder the levels do not name: the check must ask for its place.
#pragma once
#include "game/context.h"
