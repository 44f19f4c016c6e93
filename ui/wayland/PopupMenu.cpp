/*
 * Builds a QMenu from the menu items, never shown as a window, and renders it into a grabbing
 * PopupSurface. The seat's pointer events on the popup and its key handler move the active item
 * through Activate and Neighbour. A release after a press on the menu, Return, Enter, space or a
 * mnemonic chooses; Escape or popup_done dismisses. Every path ends in Finish, which calls the
 * finished callback at most once. m_items is a span, so the items must outlive the menu.
 */
#include "ui/wayland/PopupMenu.h"

#include "ui/wayland/MenuMnemonics.h"
#include "ui/wayland/PopupSurface.h"
#include "ui/wayland/WaylandClient.h"

#include <linux/input-event-codes.h>

PopupMenu::PopupMenu(WaylandClient& client, zwlr_layer_surface_v1* parent, QPoint corner, uint32_t grabSerial,
                     std::span<const MenuItem> items, Finished finished)
    : m_client(client), m_items(items), m_finished(std::move(finished)) {
    for (const MenuItem& item : items) {
        if (IsSeparator(item)) {
            m_menu.addSeparator();
        } else {
            // Each action carries its item's id, which a choice passes on to Finish.
            m_menu.addAction(QString::fromUtf8(item.text))->setData(item.id);
        }
    }
    m_menu.ensurePolished();
    // Polished and sized now, so the popup surface is made with the menu's final size.
    m_menu.resize(m_menu.sizeHint());
    m_popup = std::make_unique<PopupSurface>(
        client, parent, m_menu.size(), corner, [this](QPainter& painter) { m_menu.render(&painter); },
        [this] { Finish(0); }, grabSerial);
    client.Seat().SetPointerTarget(m_popup->Surface(), this);
    client.Seat().SetKeyHandler([this](xkb_keysym_t symbol, char32_t character) { Key(symbol, character); });
}

PopupMenu::~PopupMenu() {
    // Cleared so that no key reaches the destroyed menu.
    m_client.Seat().SetKeyHandler({});
}

void PopupMenu::Activate(QAction* action) {
    // Separators and disabled items never become active.
    if (action != nullptr && (action->isSeparator() || !action->isEnabled())) {
        action = nullptr;
    }
    if (m_menu.activeAction() != action) {
        m_menu.setActiveAction(action);
        m_popup->Repaint();
    }
}

QAction* PopupMenu::Neighbour(int step) const {
    const QList<QAction*> actions = m_menu.actions();
    const auto count = static_cast<int>(actions.size());
    const int active = static_cast<int>(actions.indexOf(m_menu.activeAction()));
    // With no active item, the search starts just outside the list. For items [A, separator, B]
    // with none active, Down gives A and Up gives B; from A, Up wraps to B. After count tries, a
    // menu with nothing enabled gives null.
    int at = active < 0 ? (step > 0 ? -1 : count) : active;
    for (int tries = 0; tries < count; ++tries) {
        at = (at + step + count) % count;
        if (!actions[at]->isSeparator() && actions[at]->isEnabled()) {
            return actions[at];
        }
    }
    return nullptr;
}

void PopupMenu::PointerEnter(QPointF at) {
    Activate(m_menu.actionAt(at.toPoint()));
}

void PopupMenu::PointerLeave() {
    Activate(nullptr);
}

void PopupMenu::PointerMotion(QPointF at) {
    Activate(m_menu.actionAt(at.toPoint()));
}

void PopupMenu::PointerButton(uint32_t /*serial*/, uint32_t /*timeMs*/, uint32_t button, bool pressed) {
    // Other buttons neither choose nor dismiss.
    if (button != BTN_LEFT && button != BTN_RIGHT) {
        return;
    }
    if (pressed) {
        m_pressedInside = true;
        return;
    }
    // Only a release that ends a press on the menu chooses: the release of the right press that
    // opened the menu does not.
    if (m_pressedInside && m_menu.activeAction() != nullptr) {
        Finish(m_menu.activeAction()->data().toInt());
    }
    m_pressedInside = false;
}

void PopupMenu::Key(xkb_keysym_t symbol, char32_t character) {
    switch (symbol) {
    case XKB_KEY_Escape:
        Finish(0);
        return;
    case XKB_KEY_Up:
        Activate(Neighbour(-1));
        return;
    case XKB_KEY_Down:
        Activate(Neighbour(1));
        return;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_space:
        if (m_menu.activeAction() != nullptr) {
            Finish(m_menu.activeAction()->data().toInt());
        }
        return;
    default:
        // Every other key goes by the character it typed.
        if (const int command = CommandForMnemonic(m_items, character); command != 0) {
            Finish(command);
        }
    }
}

void PopupMenu::Finish(int command) {
    // Guards against a second call, e.g. popup_done arriving after Escape has already finished the
    // menu.
    if (!m_done) {
        m_done = true;
        m_finished(command);
    }
}
