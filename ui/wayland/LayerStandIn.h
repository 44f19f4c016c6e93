// The tray icon's stand-in on a Wayland compositor with a layer shell (sway, KDE, Hyprland,
// labwc...): a small surface in the "top" layer at the bottom right of the output's free area.
// Layer surfaces have no taskbar entry, stay above ordinary windows and, asked so, never take the
// keyboard focus, which an ordinary Qt window on Wayland cannot promise. It shows the tray
// picture and, after the usual hover delay, its tip; it reports the three clicks as a tray icon
// reports them, and shows the tray menu itself.
#pragma once

#include "platform/Win32Types.h"
#include "res/MenuTemplate.h"
#include "ui/wayland/StandInClicks.h"
#include "ui/wayland/WaylandSeat.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>
#include <span>

class PopupMenu;
class PopupSurface;
class SurfacePicture;
class WaylandClient;
struct wl_surface;
struct zwlr_layer_surface_v1;

class LayerStandIn : public QObject, PointerTarget {
public:
    using ClickHandler = std::function<void(LPARAM mouseMessage)>;
    using CommandHandler = std::function<void(WPARAM commandId)>;

    // Up at once; nullptr where the session is not Wayland or the compositor has no layer shell.
    static std::unique_ptr<LayerStandIn> Create(const QIcon& icon, const QString& tip, ClickHandler onClick,
                                                CommandHandler onCommand);
    ~LayerStandIn() override;

    // Pops up `items` at the last press on the stand-in; a chosen item's id goes to the command
    // handler.
    void ShowMenu(std::span<const MenuItem> items);

private:
    LayerStandIn(std::unique_ptr<WaylandClient> client, const QIcon& icon, const QString& tip,
                 ClickHandler onClick, CommandHandler onCommand);
    // Makes the layer surface; the compositor configures it before it shows.
    void Map();
    void Unmap();
    void Paint();
    void SetKeyboardInteractivity(uint32_t interactivity);
    void ShowTip();
    void HideTip();
    void CloseMenu(int command);

    void PointerEnter(QPointF at) override;
    void PointerLeave() override;
    void PointerMotion(QPointF at) override;
    void PointerButton(uint32_t serial, uint32_t timeMs, uint32_t button, bool pressed) override;

    static void OnConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                            uint32_t height);
    static void OnClosed(void* data, zwlr_layer_surface_v1* surface);

    std::unique_ptr<WaylandClient> m_client;
    QIcon m_icon;
    QString m_tip;
    ClickHandler m_onClick;
    CommandHandler m_onCommand;
    StandInClicks m_clicks;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layerSurface = nullptr;
    std::unique_ptr<SurfacePicture> m_picture;
    bool m_configured = false;
    QTimer m_tipDelay;
    std::unique_ptr<PopupSurface> m_tipPopup;
    std::unique_ptr<PopupMenu> m_menu;
    QPoint m_pointer;               // the pointer's last place on the stand-in
    uint32_t m_lastPressSerial = 0; // the menu's grab needs the press that asked for it
};
