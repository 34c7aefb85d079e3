// A view kind that reaches up into the puzzles: the check must refuse this include.
#include "game/context.h"
#include "puzzles/lock.h"
