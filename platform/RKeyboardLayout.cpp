/*
 * Maps an X key code to the character the active layout group gives it, loading libX11 at run time
 * through TXlib and turning the resulting keysym into a character with KeysymToChar. The X
 * connection is opened once, on the first call, and kept for the process; without DISPLAY, the
 * library or any of its three functions, every call returns 0.
 */
#include "platform/RKeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>

namespace platform {

namespace {

// libX11 is loaded when a layout is first asked for, so the programs start
// (and the tests run) without an X display.
struct TXlib {
    decltype(&XOpenDisplay) OpenDisplay = nullptr;
    decltype(&XkbGetState) GetState = nullptr;
    decltype(&XkbKeycodeToKeysym) KeycodeToKeysym = nullptr;
    Display* Connection = nullptr;

    TXlib()
    {
        // Without DISPLAY the library is not even loaded and Connection stays null.
        if (!std::getenv("DISPLAY"))
            return;
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return;
        OpenDisplay = reinterpret_cast<decltype(OpenDisplay)>(dlsym(library, "XOpenDisplay"));
        GetState = reinterpret_cast<decltype(GetState)>(dlsym(library, "XkbGetState"));
        KeycodeToKeysym = reinterpret_cast<decltype(KeycodeToKeysym)>(dlsym(library, "XkbKeycodeToKeysym"));
        // Connection is set only when all three functions were found, so a non-null Connection
        // means every pointer is usable.
        if (OpenDisplay && GetState && KeycodeToKeysym)
            Connection = OpenDisplay(nullptr);
    }
};

// ISO 8859-2 from 0xA1, the Latin-2 keysyms 0x1A1 to 0x1FF.
constexpr char16_t Latin2High[] = u"Ą˘Ł¤ĽŚ§¨ŠŞŤŹ\u00ADŽŻ°ą˛ł´ľśˇ¸šşťź˝žżŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢßŕáâăäĺćçčéęëěíîďđńňóôőö÷řůúűüýţ˙";

struct TDeadKey {
    unsigned long Keysym;
    char32_t Accent;
};
constexpr std::array<TDeadKey, 8> DeadKeys{{
    {0xFE50, U'`'},    // grave
    {0xFE51, U'\u00B4'}, // acute
    {0xFE52, U'^'},    // circumflex
    {0xFE53, U'~'},    // tilde
    {0xFE57, U'\u00A8'}, // diaeresis
    {0xFE58, U'\u00B0'}, // ring above
    {0xFE59, U'\u02DD'}, // double acute
    {0xFE5A, U'\u02C7'}, // caron
}};

char32_t KeysymToChar(unsigned long keysym)
{
    // Keysyms 0x20 to 0x7E and 0xA0 to 0xFF equal their Latin-1 code points and are returned as
    // they are.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return char32_t(keysym);
    if (keysym >= 0x1A1 && keysym <= 0x1FF)
        return Latin2High[keysym - 0x1A1];
    if ((keysym & 0xFF000000UL) == 0x01000000UL)
        return char32_t(keysym & 0x00FFFFFFUL);
    for (const TDeadKey& dead : DeadKeys)
        if (dead.Keysym == keysym)
            return dead.Accent;
    // 0 stands for no character, as LayoutKeyChar returns for each failure.
    return 0;
}

} // namespace

char32_t LayoutKeyChar(int x11Keycode)
{
    // Built on the first call, so a process that never asks loads no libX11.
    static TXlib xlib;
    // X key codes lie in 8 to 255; others are refused before the server is asked.
    if (!xlib.Connection || x11Keycode < 8 || x11Keycode > 255)
        return 0;
    XkbStateRec state{};
    if (xlib.GetState(xlib.Connection, XkbUseCoreKbd, &state) != Success)
        return 0;
    // Shift level 0 of the active group is the unshifted symbol.
    return KeysymToChar(xlib.KeycodeToKeysym(xlib.Connection, KeyCode(x11Keycode), state.group, 0));
}

} // namespace platform
