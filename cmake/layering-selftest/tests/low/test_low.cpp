#include "low/Low.h"
#include "high/High.h"
#include "nowhere/X.h"
