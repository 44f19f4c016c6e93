// A connection of the program's own to the Wayland compositor, beside Qt's: Qt 6.4 lets a window
// choose neither its layer, nor its place, nor whether it takes the focus, so the stand-in speaks
// to the compositor directly. The connection's events are read and dispatched from the Qt event
// loop, and requests are flushed before the loop waits.
#pragma once

#include "ui/wayland/PointerCursor.h"
#include "ui/wayland/WaylandSeat.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

class WaylandClient {
public:
    // A connection to the session's compositor with every global the stand-in needs, or nullptr
    // when there is no compositor or it offers no layer shell (GNOME, weston).
    static std::unique_ptr<WaylandClient> ConnectWithLayerShell();
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    wl_compositor* Compositor() const { return m_compositor; }
    wl_shm* Shm() const { return m_shm; }
    xdg_wm_base* WmBase() const { return m_wmBase; }
    zwlr_layer_shell_v1* LayerShell() const { return m_layerShell; }
    WaylandSeat& Seat() { return *m_seat; }

    // The largest scale of the outputs: pictures drawn at it are sharp on every output.
    int Scale() const;
    // Called after an output came or its scale changed.
    void SetOutputsChanged(std::function<void()> handler) { m_outputsChanged = std::move(handler); }

private:
    explicit WaylandClient(wl_display* display);
    void Dispatch();
    void Flush();

    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void OnOutputScale(void* data, wl_output* output, int32_t factor);

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    uint32_t m_layerShellVersion = 0;
    std::unique_ptr<PointerCursor> m_cursor;
    std::unique_ptr<WaylandSeat> m_seat;
    std::map<uint32_t, std::pair<wl_output*, int>> m_outputs; // by global name: output and scale
    std::function<void()> m_outputsChanged;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QMetaObject::Connection m_flushBeforeWaiting;
};
