// The seat's pointer and keyboard on the stand-in's connection. Pointer events go to the target
// registered for the surface under the pointer; keys, read through the compositor's keymap, go to
// whoever listens for them at the time (an open menu).
#pragma once

#include <QPointF>
#include <cstdint>
#include <functional>
#include <map>
#include <xkbcommon/xkbcommon.h>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    virtual void PointerEnter(QPointF at) = 0;
    virtual void PointerLeave() = 0;
    virtual void PointerMotion(QPointF at) = 0;
    // `button` is a Linux input code (BTN_LEFT, BTN_RIGHT, ...); `serial` may start a popup grab.
    virtual void PointerButton(uint32_t serial, uint32_t timeMs, uint32_t button, bool pressed) = 0;
};

class WaylandSeat {
public:
    // A pressed key: its symbol (XKB_KEY_Escape, ...) and the character it types, or 0.
    using KeyHandler = std::function<void(xkb_keysym_t symbol, char32_t character)>;

    WaylandSeat();
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    void Bind(wl_seat* seat);
    bool IsBound() const { return m_seat != nullptr; }
    wl_seat* Seat() const { return m_seat; }

    void SetPointerTarget(wl_surface* surface, PointerTarget* target);
    void RemovePointerTarget(wl_surface* surface);
    void SetKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    // Called when the pointer enters one of the registered surfaces, to set its picture.
    void SetCursorSetter(std::function<void(wl_pointer* pointer, uint32_t serial)> setter) {
        m_cursorSetter = std::move(setter);
    }

private:
    static void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                               int32_t x, int32_t y);
    static void OnPointerLeave(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface);
    static void OnPointerMotion(void* data, wl_pointer* pointer, uint32_t timeMs, int32_t x, int32_t y);
    static void OnPointerButton(void* data, wl_pointer* pointer, uint32_t serial, uint32_t timeMs,
                                uint32_t button, uint32_t state);
    static void OnKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size);
    static void OnKey(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t timeMs, uint32_t key,
                      uint32_t state);
    static void OnModifiers(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                            uint32_t latched, uint32_t locked, uint32_t group);
    PointerTarget* Target(wl_surface* surface) const;
    void DropKeymap();

    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_surface* m_pointerSurface = nullptr; // under the pointer, if it is one of ours
    std::map<wl_surface*, PointerTarget*> m_targets;
    KeyHandler m_keyHandler;
    std::function<void(wl_pointer*, uint32_t)> m_cursorSetter;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_keyState = nullptr;
};
