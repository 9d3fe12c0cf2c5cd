#pragma once
// The ends of the unit's bounded waits.

#include <cstdint>

#include "DateTime.h"

// The date-time that lies `milliseconds` after `start`.
TDateTime DeadlineAfter(std::int64_t milliseconds, TDateTime start);
