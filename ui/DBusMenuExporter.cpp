/*
 * Serves a fixed list of menu items over the dbusmenu interface as a flat menu under one root. Ids
 * are positions (root 0, item p at p + 1), and IsKnown, Properties and HandleEvent all rely on
 * that one mapping onto m_items. Layout and property answers are built afresh from the items on
 * each call. A click on a non-separator item calls the handler with that item's command id, and a
 * bad id gets a D-Bus error reply through Refuse.
 */
#include "ui/DBusMenuExporter.h"

#include <QDBusError>
#include <string>

namespace {

constexpr uint kRevision = 1; // the menu never changes while it is exported

} // namespace

DBusMenuExporter::DBusMenuExporter(std::span<const MenuItem> items, CommandHandler onCommand, QObject* parent)
    : QObject(parent), m_items(items), m_onCommand(std::move(onCommand)) {}

QString DBusMenuExporter::Label(const char* text) {
    std::string label;
    // DBusMenu marks the mnemonic with '_', so a literal one is doubled.
    ForEachShownChar(text, [&label](char c, bool mnemonic) {
        // A mnemonic character gets a '_' before it and a literal '_' gets a second one: if the
        // 'x' of "E&xit" comes marked, the label is "E_xit", and "A_B" becomes "A__B".
        if (mnemonic || c == '_') {
            label += '_';
        }
        label += c;
    });
    return QString::fromUtf8(label);
}

void DBusMenuExporter::Refuse(const QString& why) {
    // Outside a D-Bus call there is no one to reply to, so a direct C++ caller sees only the
    // method's return value.
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, why);
    }
}

bool DBusMenuExporter::IsKnown(int id) const {
    // With three items the known ids are 0 to 3; 4 and any negative id are not.
    return id >= 0 && static_cast<std::size_t>(id) <= m_items.size();
}

QVariantMap DBusMenuExporter::Properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const MenuItem& item = m_items[static_cast<std::size_t>(id - 1)];
        if (IsSeparator(item)) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), Label(item.text));
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
        }
    }
    // An empty name list asks for every property; names the item lacks are left out without an
    // error.
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name)) {
            asked.insert(name, all.value(name));
        }
    }
    return asked;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayout& layout) {
    if (!IsKnown(parentId)) {
        Refuse(QStringLiteral("no menu item %1").arg(parentId));
        return kRevision;
    }
    layout = DBusMenuLayout{parentId, Properties(parentId, propertyNames), {}};
    // Only the root has children, and only one level of them: any depth other than 0 returns them
    // all, each with no children of its own.
    if (parentId == 0 && recursionDepth != 0) {
        for (std::size_t position = 0; position < m_items.size(); ++position) {
            const int id = static_cast<int>(position) + 1;
            layout.children.append(DBusMenuLayout{id, Properties(id, propertyNames), {}});
        }
    }
    return kRevision;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                   const QStringList& propertyNames) {
    QList<DBusMenuItemProperties> found;
    for (const int id : ids) {
        if (IsKnown(id)) {
            found.append(DBusMenuItemProperties{id, Properties(id, propertyNames)});
        }
    }
    return found;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    // The error reply still needs a return value, hence the 0 below.
    const QVariantMap properties = IsKnown(id) ? Properties(id, {name}) : QVariantMap();
    if (!properties.contains(name)) {
        Refuse(QStringLiteral("no property %1 on menu item %2").arg(name).arg(id));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(properties.value(name));
}

bool DBusMenuExporter::HandleEvent(int id, const QString& eventId) {
    if (!IsKnown(id)) {
        return false;
    }
    // Events on the root or on separators, and any event other than "clicked", count as handled
    // but do nothing.
    if (id > 0 && eventId == QLatin1String("clicked")) {
        const MenuItem& item = m_items[static_cast<std::size_t>(id - 1)];
        if (!IsSeparator(item)) {
            m_onCommand(item.id);
        }
    }
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                             uint /*timestamp*/) {
    if (!HandleEvent(id, eventId)) {
        Refuse(QStringLiteral("no menu item %1").arg(id));
    }
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!HandleEvent(event.id, event.eventId)) {
            idErrors.append(event.id);
        }
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int /*id*/) {
    return false; // the layout never needs refreshing
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (!IsKnown(id)) {
            idErrors.append(id);
        }
    }
    // Nothing needs a layout update, so the list returned is always empty; only unknown ids are
    // reported.
    return {};
}
