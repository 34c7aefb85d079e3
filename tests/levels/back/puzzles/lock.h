// A puzzle that rests on the views, as it may.
#pragma once
#include "views/kind.h"
