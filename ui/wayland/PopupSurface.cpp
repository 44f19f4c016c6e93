/*
 * Creates an xdg_popup whose parent is a layer surface, places it by an xdg_positioner, and paints
 * it through a SurfacePicture once configured. The constructor commits with no picture;
 * OnConfigure acknowledges and calls Repaint, and later Repaint calls redraw at the current scale.
 * popup_done goes to the owner's onDone callback.
 */
#include "ui/wayland/PopupSurface.h"

#include "ui/wayland/WaylandClient.h"
#include "ui/wayland/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "ui/wayland/xdg-shell-client-protocol.h"

#include <wayland-client.h>

namespace {

// These fill the popup listener's slots for events that need no answer.
void IgnorePopupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}
void IgnoreRepositioned(void*, xdg_popup*, uint32_t) {}

} // namespace

PopupSurface::PopupSurface(WaylandClient& client, zwlr_layer_surface_v1* parent, QSize size, QPoint corner,
                           SurfacePicture::Painter paint, std::function<void()> onDone,
                           std::optional<uint32_t> grabSerial)
    : m_client(client), m_size(size), m_paint(std::move(paint)), m_onDone(std::move(onDone)),
      m_surface(wl_compositor_create_surface(client.Compositor())),
      m_xdgSurface(xdg_wm_base_get_xdg_surface(client.WmBase(), m_surface)), m_popup(nullptr),
      m_picture(client.Shm(), m_surface) {
    static const xdg_surface_listener surfaceListener{&PopupSurface::OnConfigure};
    xdg_surface_add_listener(m_xdgSurface, &surfaceListener, this);

    xdg_positioner* positioner = xdg_wm_base_create_positioner(client.WmBase());
    xdg_positioner_set_size(positioner, size.width(), size.height());
    // A 1x1 anchor at `corner`, with top-left anchor and gravity, puts the popup above and left of
    // that point. E.g. an 80x20 popup at (10, -2) spans x -70 to 10 and y -22 to -2 of the parent,
    // before any sliding or flipping.
    xdg_positioner_set_anchor_rect(positioner, corner.x(), corner.y(), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_TOP_LEFT);
    xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
    // The parent is the layer surface, given below rather than as an xdg_surface.
    m_popup = xdg_surface_get_popup(m_xdgSurface, nullptr, positioner);
    // get_popup has already read the positioner's rules, so the positioner can go at once.
    xdg_positioner_destroy(positioner);
    static const xdg_popup_listener popupListener{&IgnorePopupConfigure, &PopupSurface::OnPopupDone,
                                                  &IgnoreRepositioned};
    xdg_popup_add_listener(m_popup, &popupListener, this);
    // The layer surface becomes the parent here, before the first commit.
    zwlr_layer_surface_v1_get_popup(parent, m_popup);
    if (grabSerial) {
        // The grab, too, is asked for before the first commit maps the popup.
        xdg_popup_grab(m_popup, client.Seat().Seat(), *grabSerial);
    }
    // The first commit carries no picture; the compositor answers with a configure.
    wl_surface_commit(m_surface);
}

PopupSurface::~PopupSurface() {
    m_client.Seat().RemovePointerTarget(m_surface);
    // The role objects go before the surface they were made from: popup, then xdg_surface, then
    // wl_surface.
    xdg_popup_destroy(m_popup);
    xdg_surface_destroy(m_xdgSurface);
    wl_surface_destroy(m_surface);
}

void PopupSurface::Repaint() {
    // No picture is attached before the first configure is acknowledged.
    if (m_configured) {
        m_picture.Show(m_size, m_client.Scale(), m_paint);
    }
}

void PopupSurface::OnConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* self = static_cast<PopupSurface*>(data);
    xdg_surface_ack_configure(surface, serial);
    self->m_configured = true;
    self->Repaint();
}

void PopupSurface::OnPopupDone(void* data, xdg_popup* /*popup*/) {
    static_cast<PopupSurface*>(data)->m_onDone();
}
