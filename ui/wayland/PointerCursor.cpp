/*
 * Loads the cursor theme at the pointer's scale and shows its arrow on a surface of its own. Show
 * reloads the theme only when there is none or the scale differs from the one it was loaded for.
 * It then sets that surface, holding the arrow's first image, as the pointer's picture.
 */
#include "ui/wayland/PointerCursor.h"

#include <cstdlib>
#include <wayland-client.h>
#include <wayland-cursor.h>

namespace {

constexpr int kDefaultSize = 24;

int CursorSize() {
    const char* size = std::getenv("XCURSOR_SIZE");
    const int parsed = size != nullptr ? std::atoi(size) : 0;
    // A missing, unparsable or non-positive XCURSOR_SIZE falls back to 24 pixels.
    return parsed > 0 ? parsed : kDefaultSize;
}

} // namespace

PointerCursor::PointerCursor(wl_compositor* compositor, wl_shm* shm)
    : m_shm(shm), m_surface(wl_compositor_create_surface(compositor)) {}

PointerCursor::~PointerCursor() {
    if (m_theme != nullptr) {
        wl_cursor_theme_destroy(m_theme);
    }
    wl_surface_destroy(m_surface);
}

void PointerCursor::Show(wl_pointer* pointer, uint32_t serial, int scale) {
    if (m_theme == nullptr || m_themeScale != scale) {
        if (m_theme != nullptr) {
            wl_cursor_theme_destroy(m_theme);
        }
        // The theme is loaded in buffer pixels: at the default size and scale 2 that is 48, and
        // the hotspot below is divided back into surface units, e.g. (8, 8) becomes (4, 4). A
        // failed load leaves m_theme null, so the next call tries again.
        m_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale, m_shm);
        m_themeScale = scale;
    }
    if (m_theme == nullptr) {
        return;
    }
    // Newer themes name the arrow "default", older ones "left_ptr".
    wl_cursor* cursor = wl_cursor_theme_get_cursor(m_theme, "default");
    if (cursor == nullptr) {
        cursor = wl_cursor_theme_get_cursor(m_theme, "left_ptr");
    }
    if (cursor == nullptr || cursor->image_count == 0) {
        return;
    }
    // Only the first image is shown; an animated cursor stays on its first frame.
    const wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(cursor->images[0]);
    if (buffer == nullptr) {
        return;
    }
    wl_pointer_set_cursor(pointer, serial, m_surface, static_cast<int32_t>(image->hotspot_x) / scale,
                          static_cast<int32_t>(image->hotspot_y) / scale);
    // The buffer scale tells the compositor the image has `scale` pixels per surface unit.
    wl_surface_set_buffer_scale(m_surface, scale);
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, static_cast<int32_t>(image->width),
                      static_cast<int32_t>(image->height));
    wl_surface_commit(m_surface);
}
