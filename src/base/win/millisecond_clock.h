// The multimedia timer's millisecond clock (timeGetTime), from the system
// folder's winmm.dll; where that is missing, the system's tick count.
#pragma once

#include <cstdint>

namespace orvane {

uint32_t MillisecondClock();

}  // namespace orvane
