/*
 * A QLabel that shows plain text as a link. Its hover, focus and visited states choose a colour in
 * TextColor, which Invalidate puts into the palette. PreSubclassWindow must run after the text and
 * flags are set, since it reads both. Opening goes through the injected Opener and failure through
 * FailureSignal, by default the browser and a beep.
 */
#include "ui/srHyperLink.h"

#include "ui/OpenURL.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

const QCursor* srHyperLink::s_hLinkCursor = nullptr;

namespace {

// An address shown literally, even one that looks like markup.
QString PlainToolTip(const QString& text) {
    // White-space pre keeps runs of spaces and stops wrapping; escaping makes "a<b>" show as typed
    // instead of as markup.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

srHyperLink::srHyperLink(QWidget* parent, Opener opener, FailureSignal onFailure)
    : QLabel(parent), m_opener(std::move(opener)), m_onFailure(std::move(onFailure)) {
    setTextFormat(Qt::PlainText);
    // Hover needs the moves without a button held.
    setMouseTracking(true);
}

bool srHyperLink::OpenInBrowser(const QString& url) {
    return OpenURL(url.toStdString());
}

void srHyperLink::Beep() {
    QApplication::beep();
}

void srHyperLink::PreSubclassWindow() {
    // Each of the address and the text stands in for the other when it is empty; when both are
    // empty, both stay so.
    if (m_strURL.isEmpty()) {
        m_strURL = text();
    }
    if (text().isEmpty()) {
        setText(m_strURL);
    }
    // SizeToText measures with m_font, so the copy must be made before that call.
    m_font = font();
    m_font.setUnderline((m_dwLinkFlags & HLF_UNDERLINE) != 0);
    setFont(m_font);
    SizeToText();
    if (!(m_dwLinkFlags & HLF_NOHANDCURSOR)) {
        LoadLinkCursor();
        setCursor(*s_hLinkCursor);
    }
    setToolTip(PlainToolTip(m_strURL));
    // Applies the first colour, normally the unvisited one.
    Invalidate();
}

void srHyperLink::SetURL(const QString& strURL) {
    m_strURL = strURL;
    SizeToText();
    setToolTip(PlainToolTip(m_strURL));
}

void srHyperLink::LoadLinkCursor() {
    if (s_hLinkCursor == nullptr) {
        // Shared by every link for the rest of the run.
        s_hLinkCursor = new QCursor(Qt::PointingHandCursor);
    }
}

void srHyperLink::SizeToText() {
    if (!(m_dwLinkFlags & HLF_AUTOSIZE)) {
        return;
    }
    // The text area in the parent's coordinates, and the room the frame takes around it.
    const QRect frame = geometry();
    // contentsRect is in the widget's own coordinates; it is moved into the parent's to match
    // geometry(). A frame at (10,10) of 100×20 with contents inset by 1 gives a border of 1 on
    // each side.
    const QRect area = contentsRect().translated(frame.topLeft());
    const QMargins border(area.left() - frame.left(), area.top() - frame.top(), frame.right() - area.right(),
                          frame.bottom() - area.bottom());

    const QFontMetrics metrics(m_font);
    const int cx = metrics.horizontalAdvance(text());
    const int cy = metrics.height();

    // Edges with the right and bottom ones exclusive, so that sizes are plain differences.
    int left = area.x();
    int top = area.y();
    int right = left + area.width();
    int bottom = top + area.height();

    // The alignment bits are tested in this order: centred, then right, then left.
    const Qt::Alignment alignment = this->alignment();
    if (alignment & Qt::AlignVCenter) {
        // Height 19 and cy 14 give d = 2 and a height of 15, since the division rounds down.
        const int d = (bottom - top - cy) / 2;
        top += d;
        bottom -= d;
    } else {
        bottom = top + cy;
    }
    if (alignment & Qt::AlignHCenter) {
        const int d = (right - left - cx) / 2;
        left += d;
        right -= d;
    } else if (alignment & Qt::AlignRight) {
        left = right - cx;
    } else {
        right = left + cx;
    }
    // Adding the margins grows the text rectangle back by the frame's room.
    setGeometry(QRect(left, top, right - left, bottom - top) + border);
}

QColor srHyperLink::TextColor() const {
    // Hover counts only with its flag and wins over focus, focus over visited, visited over
    // unvisited.
    if (m_bHover && (m_dwLinkFlags & HLF_HOVERCOLOR)) {
        return QColor(s_crHover);
    }
    if (m_bHasFocus && !(m_dwLinkFlags & HLF_NOFOCUSCOLOR)) {
        return QColor(s_crFocus);
    }
    if (m_bVisited) {
        return QColor(s_crVisited);
    }
    return QColor(s_crUnvisited);
}

void srHyperLink::Invalidate() {
    QPalette colours = palette();
    // QLabel draws its text in WindowText.
    colours.setColor(QPalette::WindowText, TextColor());
    setPalette(colours);
    update();
}

void srHyperLink::FollowLink() {
    // On failure the visited state stays as it was.
    if (!m_opener(m_strURL)) {
        m_onFailure();
        return;
    }
    m_bVisited = true;
    Invalidate();
}

void srHyperLink::SetHover(bool hover) {
    m_bHover = hover;
    Invalidate();
}

void srHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // The first move sets hover; a move outside the rectangle, which can still arrive while a
    // button is held, clears it.
    if (!m_bHover) {
        SetHover(true);
    } else if (!rect().contains(event->position().toPoint())) {
        SetHover(false);
    }
}

void srHyperLink::leaveEvent(QEvent* /*event*/) {
    if (m_bHover) {
        SetHover(false);
    }
}

void srHyperLink::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep QLabel's handling.
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (m_dwLinkFlags & HLF_FOCUSONCLICK) {
        setFocus(Qt::MouseFocusReason);
    }
    if (m_dwLinkFlags & HLF_FOLLOWONDOWN) {
        FollowLink();
    }
    // Set even without HLF_FOCUSONCLICK, so the matching release still opens the link.
    m_bHasFocus = true;
    Invalidate();
}

void srHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // With HLF_FOLLOWONDOWN the press already opened it, so the release does not open it again.
    if (m_bHasFocus && !(m_dwLinkFlags & HLF_FOLLOWONDOWN)) {
        FollowLink();
    }
}

void srHyperLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        FollowLink();
        return;
    }
    QLabel::keyPressEvent(event);
}

void srHyperLink::focusInEvent(QFocusEvent* /*event*/) {
    m_bHasFocus = true;
    Invalidate();
}

void srHyperLink::focusOutEvent(QFocusEvent* /*event*/) {
    // Losing focus also clears hover, and a later release no longer opens the link.
    m_bHover = false;
    m_bHasFocus = false;
    Invalidate();
}
