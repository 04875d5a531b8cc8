/*
 * Defines the global passNumber, set to 1 before any pass runs.
 */
#include "types/types.h"

Word passNumber = 1;
