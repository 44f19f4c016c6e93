/*
 * Binds the seat's pointer and keyboard when the seat advertises them, routes pointer events to
 * the PointerTarget registered for the surface the pointer is on, and turns key presses into
 * keysyms and characters through an xkbcommon keymap sent by the compositor. OnPointerEnter
 * records the entered surface, which motion and button events then use, since those events name no
 * surface. OnKeymap compiles the keymap it receives as a file descriptor into m_keymap and
 * m_keyState, OnModifiers keeps that state's modifiers current, and OnKey reads symbols and
 * characters from it.
 */
#include "ui/wayland/WaylandSeat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

QPointF Point(int32_t x, int32_t y) {
    // Coordinates arrive as wl_fixed_t, 24.8 fixed point: raw 2560 becomes 10.0.
    return {wl_fixed_to_double(x), wl_fixed_to_double(y)};
}

// Events the stand-in has no use for.
void IgnoreAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
// libwayland calls the function in each listener slot for its event, so every unused event still
// gets an empty one.
void IgnoreFrame(void*, wl_pointer*) {}
void IgnoreAxisSource(void*, wl_pointer*, uint32_t) {}
void IgnoreAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void IgnoreAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void IgnoreAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
void IgnoreKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void IgnoreKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void IgnoreRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
void IgnoreSeatName(void*, wl_seat*, const char*) {}

} // namespace

// The context may be null; OnKeymap then builds no keymap and no key reaches the handler.
WaylandSeat::WaylandSeat() : m_xkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandSeat::~WaylandSeat() {
    // The state and keymap are released before the context they were made from.
    DropKeymap();
    if (m_xkb != nullptr) {
        xkb_context_unref(m_xkb);
    }
    if (m_keyboard != nullptr) {
        wl_keyboard_destroy(m_keyboard);
    }
    if (m_pointer != nullptr) {
        wl_pointer_destroy(m_pointer);
    }
    if (m_seat != nullptr) {
        wl_seat_destroy(m_seat);
    }
}

void WaylandSeat::Bind(wl_seat* seat) {
    // Only the seat is stored here; the pointer and keyboard come later from OnCapabilities once
    // the capabilities event arrives.
    m_seat = seat;
    static const wl_seat_listener listener{&WaylandSeat::OnCapabilities, &IgnoreSeatName};
    wl_seat_add_listener(seat, &listener, this);
}

void WaylandSeat::SetPointerTarget(wl_surface* surface, PointerTarget* target) {
    // Registering a surface again replaces its target.
    m_targets[surface] = target;
}

void WaylandSeat::RemovePointerTarget(wl_surface* surface) {
    m_targets.erase(surface);
    // Clearing the recorded surface stops motion and button events reaching the removed target
    // before its leave event arrives.
    if (m_pointerSurface == surface) {
        m_pointerSurface = nullptr;
    }
}

PointerTarget* WaylandSeat::Target(wl_surface* surface) const {
    const auto found = m_targets.find(surface);
    return found == m_targets.end() ? nullptr : found->second;
}

void WaylandSeat::OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<WaylandSeat*>(data);
    // The null check keeps the first pointer, so a repeated capabilities event with the bit still
    // set makes no second one.
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && self->m_pointer == nullptr) {
        self->m_pointer = wl_seat_get_pointer(seat);
        static const wl_pointer_listener listener{
            &WaylandSeat::OnPointerEnter,
            &WaylandSeat::OnPointerLeave,
            &WaylandSeat::OnPointerMotion,
            &WaylandSeat::OnPointerButton,
            &IgnoreAxis,
            &IgnoreFrame,
            &IgnoreAxisSource,
            &IgnoreAxisStop,
            &IgnoreAxisDiscrete,
            &IgnoreAxisValue120,
        };
        wl_pointer_add_listener(self->m_pointer, &listener, self);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->m_keyboard == nullptr) {
        self->m_keyboard = wl_seat_get_keyboard(seat);
        static const wl_keyboard_listener listener{
            &WaylandSeat::OnKeymap, &IgnoreKeyboardEnter,      &IgnoreKeyboardLeave,
            &WaylandSeat::OnKey,    &WaylandSeat::OnModifiers, &IgnoreRepeatInfo,
        };
        wl_keyboard_add_listener(self->m_keyboard, &listener, self);
    }
}

void WaylandSeat::OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                                 int32_t x, int32_t y) {
    auto* self = static_cast<WaylandSeat*>(data);
    // Recorded even for surfaces without a target, so motion over a foreign surface goes to nobody
    // instead of the previous target.
    self->m_pointerSurface = surface;
    if (PointerTarget* target = self->Target(surface)) {
        if (self->m_cursorSetter) {
            // The cursor is set only on enter, with the enter serial that wl_pointer.set_cursor
            // requires.
            self->m_cursorSetter(pointer, serial);
        }
        target->PointerEnter(Point(x, y));
    }
}

void WaylandSeat::OnPointerLeave(void* data, wl_pointer* /*pointer*/, uint32_t /*serial*/,
                                 wl_surface* surface) {
    auto* self = static_cast<WaylandSeat*>(data);
    // Compared first so a leave for another surface does not clear the recorded one.
    if (self->m_pointerSurface == surface) {
        self->m_pointerSurface = nullptr;
    }
    if (PointerTarget* target = self->Target(surface)) {
        target->PointerLeave();
    }
}

void WaylandSeat::OnPointerMotion(void* data, wl_pointer* /*pointer*/, uint32_t /*timeMs*/, int32_t x,
                                  int32_t y) {
    auto* self = static_cast<WaylandSeat*>(data);
    // Motion carries no surface; it goes to the one recorded at enter, or nowhere when that is
    // null or unregistered.
    if (PointerTarget* target = self->Target(self->m_pointerSurface)) {
        target->PointerMotion(Point(x, y));
    }
}

void WaylandSeat::OnPointerButton(void* data, wl_pointer* /*pointer*/, uint32_t serial, uint32_t timeMs,
                                  uint32_t button, uint32_t state) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (PointerTarget* target = self->Target(self->m_pointerSurface)) {
        // Releases pass through too, with pressed false.
        target->PointerButton(serial, timeMs, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
}

void WaylandSeat::DropKeymap() {
    if (m_keyState != nullptr) {
        xkb_state_unref(m_keyState);
        m_keyState = nullptr;
    }
    if (m_keymap != nullptr) {
        xkb_keymap_unref(m_keymap);
        m_keymap = nullptr;
    }
}

void WaylandSeat::OnKeymap(void* data, wl_keyboard* /*keyboard*/, uint32_t format, int32_t fd,
                           uint32_t size) {
    auto* self = static_cast<WaylandSeat*>(data);
    // The old keymap goes even if the new one fails to load, so keys then go unreported instead of
    // being decoded with a stale map.
    self->DropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && self->m_xkb != nullptr && size > 0) {
        // Private mapping: since version 7 of wl_seat the compositor may share a read-only file.
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            self->m_keymap =
                xkb_keymap_new_from_string(self->m_xkb, static_cast<const char*>(text),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            // The compiled keymap does not refer to the mapped text, so the mapping is released at
            // once.
            munmap(text, size);
        }
        if (self->m_keymap != nullptr) {
            self->m_keyState = xkb_state_new(self->m_keymap);
        }
    }
    // The descriptor is the client's to close in every case, including an unread or unusable
    // keymap.
    close(fd);
}

void WaylandSeat::OnKey(void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t /*timeMs*/,
                        uint32_t key, uint32_t state) {
    auto* self = static_cast<WaylandSeat*>(data);
    // Only presses reach the handler, and only once a keymap state exists.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || self->m_keyState == nullptr || !self->m_keyHandler) {
        return;
    }
    // XKB key codes are the evdev codes plus 8.
    const xkb_keycode_t code = key + 8;
    // E.g. evdev 1 (Escape) becomes code 9; xkb_state_key_get_utf32 gives 0 for a key that types
    // no character.
    self->m_keyHandler(xkb_state_key_get_one_sym(self->m_keyState, code),
                       xkb_state_key_get_utf32(self->m_keyState, code));
}

void WaylandSeat::OnModifiers(void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t depressed,
                              uint32_t latched, uint32_t locked, uint32_t group) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->m_keyState != nullptr) {
        // The event's group is passed as the locked layout, with depressed and latched layouts 0.
        xkb_state_update_mask(self->m_keyState, depressed, latched, locked, 0, 0, group);
    }
}
