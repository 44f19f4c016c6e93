// The tray icon's stand-in, the same on every display system: its side, the picture's inside it,
// and its distance from the edges of the screen's free area, in device-independent pixels.
#pragma once

namespace StandInGeometry {

inline constexpr int kSide = 32;
inline constexpr int kIconSide = 24;
inline constexpr int kScreenMargin = 4;

} // namespace StandInGeometry
