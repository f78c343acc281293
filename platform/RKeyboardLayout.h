// The character that the active keyboard layout gives for a key, read from
// the X server's keyboard description.
#pragma once

namespace platform {

// The unshifted character of the key with the X key code (the evdev code +
// 8) in the layout group now active; 0 when no X display is reachable or
// the key gives no character. A dead key gives its spacing accent.
char32_t LayoutKeyChar(int x11Keycode);

} // namespace platform
