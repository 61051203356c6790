// The oldest 7-zip32.dll a signed wizard uses. A signed wizard holds the
// packages it downloads open for writing, so that no other program can
// change them; version 1.1 was the first library to open archives sharing
// writing and deletion, as reading such a package needs. The studio's
// publishing tool refuses to publish an older one.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

inline constexpr std::array<uint16_t, 4> kOldestUsableArchiveLibrary = {1, 1, 0, 0};

}  // namespace orvane
