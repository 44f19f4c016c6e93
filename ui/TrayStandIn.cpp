/*
 * A small frameless tool window that stays on top without taking focus, painting the icon on the
 * window colour and turning mouse presses into the tray icon's Windows mouse messages. The
 * constructor places it; the caller shows it.
 */
#include "ui/TrayStandIn.h"

#include "platform/Window.h"
#include "ui/StandInGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using namespace StandInGeometry;

TrayStandIn::TrayStandIn(const QIcon& icon, const QString& tip, ClickHandler onClick)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_icon(icon), m_onClick(std::move(onClick)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt shows tips only over the active window, and the stand-in never becomes one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(tip);
    setToolTip(tip);
    setFixedSize(kSide, kSide);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a free area whose right edge is 1919, x = 1919 − 32 − 4 = 1883. With no primary
        // screen, the window keeps its default position.
        move(area.right() - kSide - kScreenMargin, area.bottom() - kSide - kScreenMargin);
    }
}

void TrayStandIn::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // (32 − 24) / 2 = 4 pixels on every side.
    const int inset = (kSide - kIconSide) / 2;
    m_icon.paint(&painter, QRect(inset, inset, kIconSide, kIconSide));
}

void TrayStandIn::mousePressEvent(QMouseEvent* event) {
    // Presses of other buttons report nothing.
    if (event->button() == Qt::LeftButton) {
        m_onClick(WM_LBUTTONDOWN);
    } else if (event->button() == Qt::RightButton) {
        m_onClick(WM_RBUTTONDOWN);
    }
}

void TrayStandIn::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_onClick(WM_LBUTTONDBLCLK);
    }
}
