#pragma once
// Date-time values count days from 30 December 1899; the fraction is the time of day.

#include "safeini/Export.h"

using TDateTime = double;

// The current local date and time of the system clock, to the millisecond.
SAFEINI_EXPORT TDateTime Now();
