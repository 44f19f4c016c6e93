/*
 * Copies values between dialog controls and plain members in the direction ExchangeDirection
 * picks, and finds a radio group's buttons from the template's control order and CS_GROUP flags.
 */
#include "ui/DialogDataExchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

std::vector<QRadioButton*> RadioGroup(const DialogTemplate& dialogTemplate, const DialogWidgets& widgets,
                                      int firstId) {
    std::vector<QRadioButton*> group;
    bool inGroup = false;
    for (const DialogControl& control : dialogTemplate.controls) {
        if (!inGroup) {
            // The control with firstId opens the group even when it carries CS_GROUP itself; only
            // a later CS_GROUP ends it. Example: radios 10 (CS_GROUP), 11 and 12, then check box
            // 13 (CS_GROUP): firstId 10 gives {10, 11, 12}.
            inGroup = control.id == firstId;
        } else if (control.style & CS_GROUP) {
            break;
        }
        // Other kinds inside the group are passed over, so the indices count radios only.
        if (inGroup && control.kind == ControlKind::RadioButton) {
            group.push_back(static_cast<QRadioButton*>(widgets.value(control.id)));
        }
    }
    return group;
}

void ExchangeRadio(ExchangeDirection direction, const std::vector<QRadioButton*>& group, int& index) {
    if (direction == ExchangeDirection::ControlsToMembers) {
        // With none ticked the index stays -1.
        index = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                index = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        QRadioButton* radio = group[i];
        // Auto-exclusive buttons refuse to be unticked, and the framework can leave a group
        // with none ticked.
        const bool autoExclusive = radio->autoExclusive();
        // Exclusivity is turned off around setChecked so a button can be unticked, then put back
        // as it was.
        radio->setAutoExclusive(false);
        radio->setChecked(static_cast<int>(i) == index);
        radio->setAutoExclusive(autoExclusive);
    }
}

void ExchangeCheck(ExchangeDirection direction, QCheckBox& box, BOOL& value) {
    if (direction == ExchangeDirection::ControlsToMembers) {
        value = box.isChecked() ? TRUE : FALSE;
        return;
    }
    // An out-of-range value is written back as 0 into the member itself: 5 becomes 0 and the box
    // is unticked.
    if (value < 0 || value > 2) {
        value = 0;
    }
    box.setChecked(value != 0);
}

void ExchangeText(ExchangeDirection direction, QLineEdit& edit, std::string& value) {
    if (direction == ExchangeDirection::ControlsToMembers) {
        value = edit.text().toLocal8Bit().toStdString();
    } else {
        edit.setText(QString::fromLocal8Bit(value));
    }
}

void ExchangeListIndex(ExchangeDirection direction, QComboBox& combo, int& index) {
    if (direction == ExchangeDirection::ControlsToMembers) {
        index = combo.currentIndex();
    } else {
        // An index of -1 leaves the combo with no selection.
        combo.setCurrentIndex(index);
    }
}
