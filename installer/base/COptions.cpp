/*
 * Defines the one shared run state, which starts at the install welcome step.
 */
#include "COptions.h"

COptions Options;
