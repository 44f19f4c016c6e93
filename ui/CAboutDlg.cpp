/*
 * Builds the About box from its dialog template. The icon and the hyperlink are made here, and
 * null is returned for every other control. The link gets its address only after the template has
 * placed it. DoModal maps exec's result to IDOK or IDCANCEL.
 */
#include "ui/CAboutDlg.h"

#include "platform/Win32Types.h"
#include "res/resource.h"
#include "ui/IconResources.h"
#include "ui/ModalFrame.h"
#include "ui/srHyperLink.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    UseModalFrame(*this);
    const DialogUnits units(font());
    m_controls =
        BuildDialog(this, kAboutDialogTemplate,
                    [this, &units](const DialogControl& control, QWidget* dialog) -> QWidget* {
                        if (control.kind == ControlKind::Icon) {
                            auto* picture = new QLabel(dialog);
                            // The icon is rendered at the pixel size of its dialog-unit rectangle,
                            // converted with the dialog's own font.
                            const QRect place =
                                units.toPixels(control.x, control.y, control.width, control.height);
                            picture->setPixmap(LoadIconResource(control.iconId).pixmap(place.size()));
                            return picture;
                        }
                        if (control.id == IDC_HYPERLINK) {
                            // The constructor's last lines and HyperLink() dereference
                            // m_HyperLink, so the template needs a control with IDC_HYPERLINK.
                            m_HyperLink = new srHyperLink(dialog);
                            m_HyperLink->setText(QString::fromUtf8(control.text));
                            m_HyperLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                            return m_HyperLink;
                        }
                        return nullptr;
                    });
    // OK accepts the dialog. Escape goes through QDialog's reject, so DoModal returns IDCANCEL.
    connect(static_cast<QPushButton*>(m_controls.value(IDOK)), &QPushButton::clicked, this, &QDialog::accept);

    // Now that it stands at its place, the static text becomes the link.
    m_HyperLink->PreSubclassWindow();
    m_HyperLink->SetURL(QStringLiteral(LARKSPUR_HOMEPAGE));
}

int CAboutDlg::DoModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
