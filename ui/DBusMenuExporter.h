// A plain menu exported over com.canonical.dbusmenu. StatusNotifier trays show only a menu that
// the item exports this way, never one the program pops up itself; a choice comes back as a
// "clicked" event and is handed on as the item's command id.
#pragma once

#include "res/MenuTemplate.h"
#include "ui/DBusTrayTypes.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <functional>
#include <span>

class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

public:
    using CommandHandler = std::function<void(int commandId)>;

    DBusMenuExporter(std::span<const MenuItem> items, CommandHandler onCommand, QObject* parent = nullptr);

    // A menu text with its '&' mnemonic marker as dbusmenu writes it: '_' marks the mnemonic, a
    // literal '_' is doubled and "&&" is a literal '&'.
    static QString Label(const char* text);

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayout& layout);
    QList<DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Menu ids: 0 is the root, item p of the menu is p + 1.
    bool IsKnown(int id) const;
    // An error reply to the D-Bus caller, when there is one.
    void Refuse(const QString& why);
    QVariantMap Properties(int id, const QStringList& names) const;
    // False for an id the menu does not have.
    bool HandleEvent(int id, const QString& eventId);

    std::span<const MenuItem> m_items;
    CommandHandler m_onCommand;
};
