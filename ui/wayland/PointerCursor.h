// The arrow shown while the pointer is over the stand-in or its popups: a compositor need not keep
// showing any picture on a surface that sets none. Theme and size are the desktop's
// (XCURSOR_THEME, XCURSOR_SIZE), else libwayland-cursor's own.
#pragma once

#include <cstdint>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

class PointerCursor {
public:
    PointerCursor(wl_compositor* compositor, wl_shm* shm);
    ~PointerCursor();
    PointerCursor(const PointerCursor&) = delete;
    PointerCursor& operator=(const PointerCursor&) = delete;

    // Sets the arrow for the pointer that entered one of the program's surfaces with `serial`.
    void Show(wl_pointer* pointer, uint32_t serial, int scale);

private:
    wl_shm* m_shm;
    wl_surface* m_surface;
    wl_cursor_theme* m_theme = nullptr;
    int m_themeScale = 0; // the scale m_theme was loaded for
};
