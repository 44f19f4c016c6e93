/*
 * Marshals the tray and menu structures to and from D-Bus arguments. The fixed-shape ones go
 * through WriteStructure and ReadStructure, which send or read the members in the order listed, so
 * each pair of operators must list the same members in the order of the signature given in the
 * header. DBusMenuLayout is written out in full because its children are variants that each hold
 * another layout.
 */
#include "ui/DBusTrayTypes.h"

#include <QDBusMetaType>

namespace {

// A structure whose members go over the bus one after the other, in the order given.
template <typename... Members>
QDBusArgument& WriteStructure(QDBusArgument& argument, const Members&... members) {
    // The fold streams left to right, so a DBusImage goes as width, height, then pixels, matching
    // (iiay).
    argument.beginStructure();
    (argument << ... << members);
    argument.endStructure();
    return argument;
}

template <typename... Members>
const QDBusArgument& ReadStructure(const QDBusArgument& argument, Members&... members) {
    argument.beginStructure();
    (argument >> ... >> members);
    argument.endStructure();
    return argument;
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image) {
    return WriteStructure(argument, image.width, image.height, image.pixels);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image) {
    return ReadStructure(argument, image.width, image.height, image.pixels);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& tip) {
    return WriteStructure(argument, tip.iconName, tip.images, tip.title, tip.description);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& tip) {
    return ReadStructure(argument, tip.iconName, tip.images, tip.title, tip.description);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // Children travel as variants, each holding a layout of its own.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // Each child passes through this same operator inside its variant, so a deeper tree is written
    // level by level.
    for (const DBusMenuLayout& child : layout.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    // Cleared first, so a layout that is read into again keeps no children from before.
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // qdbus_cast reads the variant's contents back into a layout through this same operator.
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    return WriteStructure(argument, item.id, item.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    return ReadStructure(argument, item.id, item.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    return WriteStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    return ReadStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

void RegisterDBusTrayTypes() {
    // The list types are registered too because they travel as arrays: a tip's pictures,
    // GetGroupProperties' answer and EventGroup's argument.
    qDBusRegisterMetaType<DBusImage>();
    qDBusRegisterMetaType<QList<DBusImage>>();
    qDBusRegisterMetaType<DBusToolTip>();
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}
