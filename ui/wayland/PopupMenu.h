// The notification-area menu as a grabbing popup of the Wayland stand-in. It is drawn by a real
// QMenu that is never shown as a window (so it has the desktop's menu look), with the item under
// the pointer or chosen by the arrow keys made active. A click on an item or its mnemonic key
// chooses it; Escape or a click outside the program's surfaces dismisses the menu.
#pragma once

#include "res/MenuTemplate.h"
#include "ui/wayland/WaylandSeat.h"

#include <QMenu>
#include <functional>
#include <memory>
#include <span>

class PopupSurface;
class WaylandClient;
struct zwlr_layer_surface_v1;

class PopupMenu : public PointerTarget {
public:
    // The chosen command, or 0 when the menu was dismissed. Called once, from the event dispatch:
    // the owner destroys the menu later, not from there.
    using Finished = std::function<void(int command)>;

    // Opens the menu with its bottom-right corner at `corner` of the parent, as near as the screen
    // allows. `grabSerial` is the serial of the press that opens it.
    PopupMenu(WaylandClient& client, zwlr_layer_surface_v1* parent, QPoint corner, uint32_t grabSerial,
              std::span<const MenuItem> items, Finished finished);
    ~PopupMenu() override;

private:
    void PointerEnter(QPointF at) override;
    void PointerLeave() override;
    void PointerMotion(QPointF at) override;
    void PointerButton(uint32_t serial, uint32_t timeMs, uint32_t button, bool pressed) override;
    void Key(xkb_keysym_t symbol, char32_t character);
    // Makes `action` (or none) the active item and draws the menu again if that changed.
    void Activate(QAction* action);
    // The next enabled item after the active one, `step` 1 or -1, wrapping around.
    QAction* Neighbour(int step) const;
    void Finish(int command);

    WaylandClient& m_client;
    std::span<const MenuItem> m_items;
    Finished m_finished;
    QMenu m_menu;
    std::unique_ptr<PopupSurface> m_popup;
    bool m_pressedInside = false; // a press on the menu waits for its release
    bool m_done = false;
};
