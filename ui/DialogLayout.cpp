/*
 * Builds a dialog's child widgets from a DialogTemplate. Each control gets a widget from the
 * custom factory, or else a standard Qt widget for its kind. It then takes its converted geometry,
 * enabled state and focus policy from its style bits. DialogUnits turns dialog units into pixels
 * from the dialog font's average character width and height. BuildDialog also sets the dialog's
 * fixed size and caption, and returns the widgets by id.
 */
#include "ui/DialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>

namespace {

// All 52 letters; their total advance gives the average character width.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// CS_RIGHT wins when CS_CENTER is also set; every alignment keeps text at the top.
Qt::Alignment TextAlignment(unsigned int style) {
    if (style & CS_RIGHT) {
        return Qt::AlignRight | Qt::AlignTop;
    }
    if (style & CS_CENTER) {
        return Qt::AlignHCenter | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* MakeStandardWidget(const DialogControl& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    switch (control.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(parent);
        label->setAlignment(TextAlignment(control.style));
        // Without CS_NOPREFIX a single '&' is dropped and "&&" shows one '&', using \x01 as a
        // placeholder: "Save && &Close" becomes "Save & Close".
        if (control.style & CS_NOPREFIX) {
            label->setText(text);
        } else {
            label->setText(QString(text)
                               .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                               .remove(QLatin1Char('&'))
                               .replace(QLatin1Char('\x01'), QLatin1Char('&')));
        }
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(control.style & CS_READONLY);
        return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // With auto-default off, only a DefPushButton is made the default button.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::ListView:
        return new QTreeWidget(parent);
    }
    // A kind with no case gets a plain empty widget, so the control still takes up its place.
    return new QWidget(parent);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // Adding 26 before dividing by 52 rounds to nearest: a total advance of 390 gives (390 + 26) /
    // 52 = 8 rather than 7.
    m_baseWidth = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) + 26) / 52;
    m_baseHeight = metrics.height();
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    // Example: with base width 8 and height 16, x 10 and width 50 units become 20 and 100 pixels,
    // and y 8 becomes 16.
    return {toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height)};
}

DialogWidgets BuildDialog(QWidget* dialog, const DialogTemplate& dialogTemplate,
                          const CustomControlFactory& customFactory) {
    const DialogUnits units(dialog->font());
    DialogWidgets widgets;
    for (const DialogControl& control : dialogTemplate.controls) {
        // The factory is asked first for every control; its nullptr falls back to the standard
        // widget.
        QWidget* widget = customFactory ? customFactory(control, dialog) : nullptr;
        if (widget == nullptr) {
            widget = MakeStandardWidget(control, dialog);
        }
        widget->setGeometry(units.toPixels(control.x, control.y, control.width, control.height));
        widget->setEnabled(!(control.style & CS_DISABLED));
        // Controls without CS_TABSTOP can still take focus by a click but are skipped by Tab.
        widget->setFocusPolicy((control.style & CS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if (control.kind == ControlKind::GroupBox || control.kind == ControlKind::Static ||
            control.kind == ControlKind::Icon) {
            // This overrides the policy set just above, so these kinds never take focus.
            widget->setFocusPolicy(Qt::NoFocus);
            // Frames and labels lie under the controls they surround.
            widget->lower();
        }
        // Controls with id -1 are built and placed but cannot be looked up afterwards.
        if (control.id != -1) {
            widgets.insert(control.id, widget);
        }
    }
    // The template's size is in dialog units as well, converted with the same font metrics.
    dialog->setFixedSize(units.toPixelsX(dialogTemplate.width), units.toPixelsY(dialogTemplate.height));
    dialog->setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    return widgets;
}
