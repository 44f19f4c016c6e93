// The program's custom action in Thunar's uca.xml: merged into the user's file, where every other
// action stays exactly as it was, and found again by its unique id.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

struct ThunarAction {
    QString uniqueId;
    QString name;
    QString description;
    QString icon;
    // The command line; Thunar puts the selected files' quoted paths in place of %F.
    QString command;
    // File name patterns separated by ';'.
    QString patterns;
};

// `document` with `action` in it: in place of the first action with its unique id (any further
// copies dropped), otherwise added at the end. Nothing when `document` is not an actions file.
std::optional<QByteArray> WithThunarAction(const QByteArray& document, const ThunarAction& action);

// `document` without any action of that unique id. Nothing when it is not an actions file.
std::optional<QByteArray> WithoutThunarAction(const QByteArray& document, const QString& uniqueId);

// $XDG_CONFIG_HOME/Thunar/uca.xml
std::string ThunarActionsPath();

// Merges `action` into the user's file, which starts from the system's default one (the first
// Thunar/uca.xml of $XDG_CONFIG_DIRS) when the user has none, so the actions Thunar showed stay.
// A file that cannot be read as actions is left alone. False when nothing was written.
bool AddThunarAction(const ThunarAction& action);

// Takes the action out of the user's file; true also when it was not there.
bool RemoveThunarAction(const QString& uniqueId);
