/*
 * Looks up timeGetTime once per process, falling back to GetTickCount when winmm.dll or the entry
 * is missing.
 */
#include "base/win/millisecond_clock.h"

#include "base/win/system_library.h"

namespace orvane {

uint32_t MillisecondClock() {
  using TimeGetTime = DWORD(WINAPI*)();
  static const TimeGetTime timeGetTime = SystemEntry<TimeGetTime>("winmm.dll", "timeGetTime");
  return timeGetTime ? timeGetTime() : GetTickCount();
}

}  // namespace orvane
