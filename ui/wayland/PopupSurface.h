// A popup (xdg_popup) of the stand-in's layer surface: the tip, or the menu when it grabs the
// pointer. The compositor places it by the anchor rule below, kept on screen by sliding or
// flipping, and takes it down (popup_done) on a click elsewhere while it grabs.
#pragma once

#include "ui/wayland/SurfacePicture.h"

#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>

class WaylandClient;
struct wl_surface;
struct xdg_popup;
struct xdg_positioner;
struct xdg_surface;
struct zwlr_layer_surface_v1;

class PopupSurface {
public:
    // `size` in surface coordinates. The popup's bottom-right corner goes to `corner`, in the
    // parent's coordinates. `grabSerial` is the serial of the press that opens a grabbing popup.
    // `onDone` is called from the event dispatch when the compositor took the popup down; the
    // owner destroys it later, not from there.
    PopupSurface(WaylandClient& client, zwlr_layer_surface_v1* parent, QSize size, QPoint corner,
                 SurfacePicture::Painter paint, std::function<void()> onDone,
                 std::optional<uint32_t> grabSerial);
    ~PopupSurface();
    PopupSurface(const PopupSurface&) = delete;
    PopupSurface& operator=(const PopupSurface&) = delete;

    wl_surface* Surface() const { return m_surface; }
    QSize Size() const { return m_size; }
    // Paints the picture again, once the compositor has configured the popup.
    void Repaint();

private:
    static void OnConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void OnPopupDone(void* data, xdg_popup* popup);

    WaylandClient& m_client;
    QSize m_size;
    SurfacePicture::Painter m_paint;
    std::function<void()> m_onDone;
    wl_surface* m_surface;
    xdg_surface* m_xdgSurface;
    xdg_popup* m_popup;
    SurfacePicture m_picture;
    bool m_configured = false;
};
