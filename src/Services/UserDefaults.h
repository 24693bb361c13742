#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The application's settings file "Syncwarden.conf", shared by every part that keeps a
// setting. A change rewrites the file whole and atomically: a write cut short (a full disk)
// keeps the old file, and a value already stored is not written again.
class UserDefaults final
{
public:
    static QVariant value(const QString &key);
    // False when the file could not be replaced; it then keeps what it held.
    static bool setValue(const QString &key, const QVariant &value);
    static bool contains(const QString &key);

    // A Boolean as stored: the text "true"/"false" read back from the file, or a typed
    // value set by hand. Anything else is none.
    static std::optional<bool> boolean(const QString &key);

    // The settings file, below the user's configuration folder.
    static QString filePath();
    // Removes what a write killed halfway left beside the settings file.
    static void removeLeftovers();

    // "guardrailNotificationsEnabled": whether verdict changes are notified. Every reader
    // takes an absent or non-Boolean value as the default, on.
    static inline const QString notificationsEnabledKey = QStringLiteral("guardrailNotificationsEnabled");
    static constexpr bool notificationsEnabledDefault = true;
    static bool notificationsEnabled();
    static void setNotificationsEnabled(bool enabled);
    // Stores the default when nothing is stored, so the file says what the program does.
    static void storeNotificationsEnabledIfAbsent();

    // "lastKnownSafeToClose": the last verdict the notifications saw; absent (no default)
    // before the first one, and when the stored value is no Boolean.
    static inline const QString lastKnownSafeToCloseKey = QStringLiteral("lastKnownSafeToClose");
    static std::optional<bool> lastKnownSafeToClose();
    static void setLastKnownSafeToClose(bool safe);
};
