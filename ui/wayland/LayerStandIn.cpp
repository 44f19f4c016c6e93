/*
 * Shows the tray icon as a small layer-shell surface and turns the pointer on it into tray-icon
 * mouse messages. Create connects to the compositor, and the constructor maps the surface at once.
 * The first commit carries no buffer; OnConfigure acknowledges the compositor's reply and paints.
 * The seat sends pointer events on the surface to the Pointer* methods: entering starts the tip
 * delay, and a press hides the tip, keeps its serial and goes through StandInClicks to the click
 * handler. ShowMenu hands the keyboard to a grabbing PopupMenu, and CloseMenu, run later from the
 * event loop, takes it back and passes on the chosen command.
 */
#include "ui/wayland/LayerStandIn.h"

#include "ui/StandInGeometry.h"
#include "ui/wayland/PopupMenu.h"
#include "ui/wayland/PopupSurface.h"
#include "ui/wayland/SurfacePicture.h"
#include "ui/wayland/WaylandClient.h"
#include "ui/wayland/wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QToolTip>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

using namespace StandInGeometry;

namespace {

// The tip's distance above the stand-in.
constexpr int kTipGap = 2;
// What the compositor may show for the surface (in its logs, to layer rules).
constexpr const char* kNamespace = "larkspur-tray-stand-in";

// One pixel plus the style's tooltip frame width, kept clear on every side between the panel's
// edge and the text.
int TipMargin() {
    return 1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth);
}

QSize TipSize(const QString& tip) {
    const int margin = TipMargin();
    // The text's size plus the margin on both sides, with two more pixels across; e.g. 60x14 text
    // and a frame width of 1 give a margin of 2 and a 66x18 tip.
    return QFontMetrics(QToolTip::font()).size(0, tip) + QSize(2 * margin + 2, 2 * margin);
}

// The tip as the style draws a tooltip: its panel, then the text in the tooltip colours.
void PaintTip(QPainter& painter, QSize size, const QString& tip) {
    QStyleOptionFrame panel;
    panel.rect = QRect(QPoint(0, 0), size);
    panel.palette = QToolTip::palette();
    QApplication::style()->drawPrimitive(QStyle::PE_PanelTipLabel, &panel, &painter);
    painter.setFont(QToolTip::font());
    painter.setPen(QToolTip::palette().color(QPalette::ToolTipText));
    const int margin = TipMargin();
    // The text is centred in the panel less the same margin TipSize allowed for.
    painter.drawText(panel.rect.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter, tip);
}

} // namespace

std::unique_ptr<LayerStandIn> LayerStandIn::Create(const QIcon& icon, const QString& tip,
                                                   ClickHandler onClick, CommandHandler onCommand) {
    std::unique_ptr<WaylandClient> client = WaylandClient::ConnectWithLayerShell();
    // Without a compositor connection that has a layer shell, nothing is built.
    if (client == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<LayerStandIn>(
        new LayerStandIn(std::move(client), icon, tip, std::move(onClick), std::move(onCommand)));
}

LayerStandIn::LayerStandIn(std::unique_ptr<WaylandClient> client, const QIcon& icon, const QString& tip,
                           ClickHandler onClick, CommandHandler onCommand)
    : m_client(std::move(client)), m_icon(icon), m_tip(tip), m_onClick(std::move(onClick)),
      m_onCommand(std::move(onCommand)),
      m_clicks(static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
    m_tipDelay.setSingleShot(true);
    // Single-shot with the style's tooltip wake-up delay: PointerEnter starts it, HideTip and
    // Unmap stop it, and its timeout shows the tip.
    m_tipDelay.setInterval(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    connect(&m_tipDelay, &QTimer::timeout, this, [this] { ShowTip(); });
    // A new output brings back a surface the compositor closed with the last one; a new scale
    // needs a sharper picture.
    m_client->SetOutputsChanged([this] {
        // The surface is null after OnClosed's deferred Unmap, so it is made again here; otherwise
        // Paint redraws at the current scale, and does nothing until the surface is configured.
        if (m_layerSurface == nullptr) {
            Map();
        } else {
            Paint();
        }
    });
    Map();
}

LayerStandIn::~LayerStandIn() {
    // The menu and the tip are popups of the layer surface, so they go before Unmap destroys it.
    m_menu.reset();
    m_tipPopup.reset();
    Unmap();
}

void LayerStandIn::Map() {
    m_surface = wl_compositor_create_surface(m_client->Compositor());
    // A null output leaves the choice of output to the compositor.
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(m_client->LayerShell(), m_surface, nullptr,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_TOP, kNamespace);
    // One listener table serves every instance; `this` comes back as the data pointer of each
    // event.
    static const zwlr_layer_surface_v1_listener listener{&LayerStandIn::OnConfigure, &LayerStandIn::OnClosed};
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &listener, this);
    zwlr_layer_surface_v1_set_size(m_layerSurface, kSide, kSide);
    zwlr_layer_surface_v1_set_anchor(m_layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The arguments run top, right, bottom, left, so only the right and bottom edges keep
    // kScreenMargin from the anchored corner.
    zwlr_layer_surface_v1_set_margin(m_layerSurface, 0, kScreenMargin, kScreenMargin, 0);
    // Zero: kept clear of panels, as the X11 stand-in keeps to the free area, and pushes no window.
    zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    m_picture = std::make_unique<SurfacePicture>(m_client->Shm(), m_surface);
    // The seat passes pointer events on m_surface to this object's Pointer* methods until Unmap
    // removes it.
    m_client->Seat().SetPointerTarget(m_surface, this);
    // This commit carries no buffer; it asks for the first configure, and Paint does nothing until
    // OnConfigure sets m_configured.
    wl_surface_commit(m_surface);
}

void LayerStandIn::Unmap() {
    // Returns at once when nothing is mapped, as in the destructor after OnClosed has already
    // unmapped.
    if (m_layerSurface == nullptr) {
        return;
    }
    m_tipDelay.stop();
    m_client->Seat().RemovePointerTarget(m_surface);
    // The picture draws onto m_surface, so it goes before the surface is destroyed.
    m_picture.reset();
    zwlr_layer_surface_v1_destroy(m_layerSurface);
    wl_surface_destroy(m_surface);
    m_layerSurface = nullptr;
    m_surface = nullptr;
    m_configured = false;
}

void LayerStandIn::Paint() {
    if (!m_configured) {
        return;
    }
    // The whole square takes the window colour, then the icon is centred with an equal inset on
    // each side, rounded down when kSide - kIconSide is odd.
    m_picture->Show(QSize(kSide, kSide), m_client->Scale(), [this](QPainter& painter) {
        painter.fillRect(QRect(0, 0, kSide, kSide), QGuiApplication::palette().window());
        const int inset = (kSide - kIconSide) / 2;
        m_icon.paint(&painter, QRect(inset, inset, kIconSide, kIconSide));
    });
}

void LayerStandIn::SetKeyboardInteractivity(uint32_t interactivity) {
    if (m_layerSurface != nullptr) {
        // Layer-surface state takes effect on the next commit, hence the commit.
        zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface, interactivity);
        wl_surface_commit(m_surface);
    }
}

void LayerStandIn::OnConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial,
                               uint32_t /*width*/, uint32_t /*height*/) {
    auto* self = static_cast<LayerStandIn*>(data);
    // The configure is acknowledged before any picture is attached; the proposed width and height
    // go unused, as the surface asked for a fixed size.
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    self->m_configured = true;
    self->Paint();
}

void LayerStandIn::OnClosed(void* data, zwlr_layer_surface_v1* /*surface*/) {
    // The output went. The surface is destroyed outside the compositor's event; a new output
    // brings it back.
    auto* self = static_cast<LayerStandIn*>(data);
    // Deferred, with self as the timer's context, so nothing is destroyed while the compositor's
    // event for that surface is still being dispatched.
    QTimer::singleShot(0, self, [self] {
        self->m_menu.reset();
        self->m_tipPopup.reset();
        self->Unmap();
    });
}

void LayerStandIn::ShowTip() {
    // One tip at a time, none while the menu is up, and none without a surface to hang it from.
    if (m_tipPopup != nullptr || m_menu != nullptr || m_layerSurface == nullptr) {
        return;
    }
    const QSize size = TipSize(m_tip);
    m_tipPopup = std::make_unique<PopupSurface>(
        *m_client, m_layerSurface, size, QPoint(m_pointer.x(), -kTipGap),
        [this, size](QPainter& painter) { PaintTip(painter, size, m_tip); },
        [this] { QTimer::singleShot(0, this, [this] { HideTip(); }); }, std::nullopt);
}

void LayerStandIn::HideTip() {
    m_tipDelay.stop();
    m_tipPopup.reset();
}

void LayerStandIn::ShowMenu(std::span<const MenuItem> items) {
    if (m_layerSurface == nullptr || m_menu != nullptr) {
        return;
    }
    HideTip();
    // The menu has the keyboard while it is up, for its mnemonics and Escape; the stand-in gives
    // the focus back when the menu goes.
    SetKeyboardInteractivity(ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // The menu opens at the pointer with a grab on the last press; its finished callback only
    // schedules CloseMenu, so the menu is not destroyed inside its own event dispatch.
    m_menu = std::make_unique<PopupMenu>(
        *m_client, m_layerSurface, m_pointer, m_lastPressSerial, items,
        [this](int command) { QTimer::singleShot(0, this, [this, command] { CloseMenu(command); }); });
}

void LayerStandIn::CloseMenu(int command) {
    m_menu.reset();
    SetKeyboardInteractivity(ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Zero means the menu was dismissed, so no command is passed on.
    if (command != 0) {
        m_onCommand(static_cast<WPARAM>(command));
    }
}

void LayerStandIn::PointerEnter(QPointF at) {
    m_pointer = at.toPoint();
    // start() also restarts a running delay, so the delay counts from the latest enter.
    m_tipDelay.start();
}

void LayerStandIn::PointerLeave() {
    HideTip();
}

void LayerStandIn::PointerMotion(QPointF at) {
    // Only the place is kept: a tip already shown does not follow the pointer, but a later tip and
    // the menu open at the last place.
    m_pointer = at.toPoint();
}

void LayerStandIn::PointerButton(uint32_t serial, uint32_t timeMs, uint32_t button, bool pressed) {
    // Releases are ignored; each click message is decided on the press.
    if (!pressed) {
        return;
    }
    HideTip();
    m_lastPressSerial = serial;
    // Buttons other than left and right become Other, for which StandInClicks reports nothing.
    const StandInClicks::Button which = button == BTN_LEFT    ? StandInClicks::Button::Left
                                        : button == BTN_RIGHT ? StandInClicks::Button::Right
                                                              : StandInClicks::Button::Other;
    if (const std::optional<LPARAM> message = m_clicks.Press(which, timeMs)) {
        m_onClick(*message);
    }
}
