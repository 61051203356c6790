/*
 * Install ticks come through a reassignable pointer that starts at the system millisecond clock.
 */
#include "install/install_clock.h"

#include <windows.h>

#include "base/win/millisecond_clock.h"

namespace orvane {

uint32_t SystemTicks() {
  return MillisecondClock();
}

TickSource InstallTicks = &SystemTicks;

}  // namespace orvane
