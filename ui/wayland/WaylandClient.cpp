#include "ui/wayland/WaylandClient.h"

#include "ui/wayland/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "ui/wayland/xdg-shell-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace {

// The newest version of each interface this program knows; a compositor may offer an older one.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kOutputVersion = 2;
constexpr uint32_t kWmBaseVersion = 2;
constexpr uint32_t kLayerShellVersion = 4;

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t known) {
    // Binds at the lower of the offered and known versions: a seat offered at 8 is bound at 5, one
    // offered at 3 at 3.
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, known)));
}

void OnPing(void* /*data*/, xdg_wm_base* wmBase, uint32_t serial) {
    xdg_wm_base_pong(wmBase, serial);
}

} // namespace

std::unique_ptr<WaylandClient> WaylandClient::ConnectWithLayerShell() {
    // Under another Qt platform plugin there is no Wayland session to share, so no connection is
    // attempted.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    // The constructor registers the registry listener, so the round trips below fill the members;
    // an early return destroys the client, which disconnects.
    std::unique_ptr<WaylandClient> client(new WaylandClient(display));
    // The first round trip lists the globals, the second brings the outputs' scales and the
    // seat's capabilities.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        return nullptr;
    }
    // A missing seat or output does not refuse the connection; with no output Scale stays 1.
    if (client->m_compositor == nullptr || client->m_shm == nullptr || client->m_wmBase == nullptr ||
        client->m_layerShell == nullptr) {
        return nullptr;
    }
    WaylandClient* made = client.get();
    made->m_cursor = std::make_unique<PointerCursor>(made->m_compositor, made->m_shm);
    // The lambda holds the raw client; the destructor resets the seat before the cursor, so the
    // setter cannot run against a destroyed cursor.
    made->m_seat->SetCursorSetter([made](wl_pointer* pointer, uint32_t serial) {
        made->m_cursor->Show(pointer, serial, made->Scale());
    });
    return client;
}

WaylandClient::WaylandClient(wl_display* display)
    : m_display(display), m_seat(std::make_unique<WaylandSeat>()) {
    m_registry = wl_display_get_registry(display);
    // Static because libwayland keeps only the listener's address, which must stay valid for the
    // registry's life.
    static const wl_registry_listener listener{&WaylandClient::OnGlobal, &WaylandClient::OnGlobalRemove};
    wl_registry_add_listener(m_registry, &listener, this);

    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
    // Requests made anywhere in the program's handlers leave before the loop sleeps.
    m_flushBeforeWaiting = QObject::connect(QAbstractEventDispatcher::instance(),
                                            &QAbstractEventDispatcher::aboutToBlock, [this] { Flush(); });
}

WaylandClient::~WaylandClient() {
    // Disconnected first so aboutToBlock no longer flushes a connection that is being torn down.
    QObject::disconnect(m_flushBeforeWaiting);
    m_notifier.reset();
    // The seat destroys its pointer, keyboard and seat proxies here, before the registry and
    // display go.
    m_seat.reset();
    m_cursor.reset();
    for (const auto& [name, output] : m_outputs) {
        wl_output_destroy(output.first);
    }
    if (m_layerShell != nullptr) {
        // The destroy request came with version 3; before it the object is only forgotten.
        if (m_layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
            zwlr_layer_shell_v1_destroy(m_layerShell);
        } else {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_layerShell));
        }
    }
    if (m_wmBase != nullptr) {
        xdg_wm_base_destroy(m_wmBase);
    }
    if (m_shm != nullptr) {
        wl_shm_destroy(m_shm);
    }
    if (m_compositor != nullptr) {
        wl_compositor_destroy(m_compositor);
    }
    wl_registry_destroy(m_registry);
    // Destroy requests are only queued until flushed; this sends them before the socket closes.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

int WaylandClient::Scale() const {
    int scale = 1;
    for (const auto& [name, output] : m_outputs) {
        // Starting at 1, an output still at its default never lowers the result; outputs at 1 and
        // 2 give 2.
        scale = std::max(scale, output.second);
    }
    return scale;
}

void WaylandClient::Dispatch() {
    // Events already queued are handled first; then the socket, which is readable, is read.
    bool broken = false;
    // prepare_read fails while the queue holds events; those are dispatched and the call retried
    // until it succeeds or dispatching breaks.
    while (!broken && wl_display_prepare_read(m_display) != 0) {
        broken = wl_display_dispatch_pending(m_display) < 0;
    }
    // When broken is set no read was prepared, and the short circuit skips read_events.
    if (broken || wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        // The compositor is gone or refused a request. Qt's own connection goes with it, so the
        // program ends anyway; until then this connection stays silent.
        m_notifier->setEnabled(false);
        return;
    }
    // Handlers may have queued requests; they leave now instead of waiting for the next
    // aboutToBlock.
    Flush();
}

void WaylandClient::Flush() {
    // A full socket (EAGAIN) is flushed on the next round; a broken one shows in Dispatch.
    wl_display_flush(m_display);
}

void WaylandClient::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                             uint32_t version) {
    auto* self = static_cast<WaylandClient*>(data);
    // The null checks keep the first global announced of each kind; later ones are ignored.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && self->m_compositor == nullptr) {
        self->m_compositor =
            Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->m_shm == nullptr) {
        self->m_shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && self->m_wmBase == nullptr) {
        self->m_wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
        static const xdg_wm_base_listener listener{&OnPing};
        // The ping listener goes on right after binding so no ping is left unanswered.
        xdg_wm_base_add_listener(self->m_wmBase, &listener, self);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
               self->m_layerShell == nullptr) {
        self->m_layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface,
                                                       version, kLayerShellVersion);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat->IsBound()) {
        self->m_seat->Bind(Bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= kOutputVersion) {
        auto* output = Bind<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion);
        // Keyed by global name so OnGlobalRemove can find it; the scale is 1 until the output's
        // scale event arrives.
        self->m_outputs[name] = {output, 1};
        // Entries follow the wl_output event order (geometry, mode, done, scale, name,
        // description); only done and scale are used.
        static const wl_output_listener listener{
            [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
               int32_t) {},
            [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
            // done: the output's description is complete.
            [](void* outputData, wl_output*) {
                auto* client = static_cast<WaylandClient*>(outputData);
                // done follows the scale event of the same batch, so the handler already sees the
                // new scale.
                if (client->m_outputsChanged) {
                    client->m_outputsChanged();
                }
            },
            &WaylandClient::OnOutputScale,
            [](void*, wl_output*, const char*) {},
            [](void*, wl_output*, const char*) {},
        };
        wl_output_add_listener(output, &listener, self);
    }
}

void WaylandClient::OnGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t name) {
    auto* self = static_cast<WaylandClient*>(data);
    // Only outputs are tracked by name; removal of any other global is ignored.
    const auto found = self->m_outputs.find(name);
    if (found != self->m_outputs.end()) {
        wl_output_destroy(found->second.first);
        self->m_outputs.erase(found);
    }
}

void WaylandClient::OnOutputScale(void* data, wl_output* output, int32_t factor) {
    for (auto& [name, known] : static_cast<WaylandClient*>(data)->m_outputs) {
        if (known.first == output) {
            // Factors below 1 are raised to 1, e.g. 0 becomes 1, so Scale never returns less than
            // 1.
            known.second = std::max(1, factor);
        }
    }
}
