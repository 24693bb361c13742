#include "Services/UserDefaults.h"

#include "Platform/FolderSync.h"
#include "Platform/UserLocations.h"
#include "Services/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QString organization = u"tarnfield"_s;
const QString application = u"Syncwarden"_s;

void removeLeftoversOnce()
{
    static std::once_flag done;
    std::call_once(done, &UserDefaults::removeLeftovers);
}

QSettings settings()
{
    // QSettings fixes its folder at first use and takes a relative XDG_CONFIG_HOME as it
    // stands; naming the folder every time keeps the file where the user's settings belong.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, UserLocations::configHome());
    removeLeftoversOnce();
    return QSettings(organization, application);
}

// A value as the file gives it back: scalars come back as their text.
QVariant storedForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    default:
        return value;
    }
}

// Only the settings file itself, without the fallbacks a QSettings by name reads.
QMap<QString, QVariant> storedValues(const QString &path)
{
    QMap<QString, QVariant> values;
    QSettings file(path, QSettings::IniFormat);
    for (const QString &key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

// QSettings rereads a file it has cached only when its size or modification time (in
// milliseconds) changed; a replacement of the same size written within the same
// millisecond would go unseen.
void keepDistinctFrom(const QString &replacement, const QString &path)
{
    const QFileInfo old(path);
    const QFileInfo replacing(replacement);
    if (!old.exists() || old.size() != replacing.size())
        return;
    const QDateTime oldTime = old.lastModified();
    if (replacing.lastModified() != oldTime)
        return;
    QFile file(replacement);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(oldTime.addMSecs(1), QFileDevice::FileModificationTime);
}

// QSettings writes through a buffered QSaveFile, which commits a cut-short file as if it
// were whole. So the file is written in a folder of its own beside the settings file, read
// back under a name no QSettings of this process has seen (so it is read from the disk),
// and moved over the settings file only when every value reads back equal.
bool writeWhole(const QString &path, const QMap<QString, QVariant> &values)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryDir scratch(path + u".XXXXXX"_s);
    if (!scratch.isValid())
        return false;
    const QString written = scratch.filePath(u"written.conf"_s);
    const QString checked = scratch.filePath(u"checked.conf"_s);
    {
        QSettings file(written, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }
    if (!QFile::rename(written, checked))
        return false;
    {
        QSettings file(checked, QSettings::IniFormat);
        if (file.status() != QSettings::NoError || file.allKeys().size() != values.size())
            return false;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (storedForm(file.value(it.key())) != storedForm(it.value()))
                return false;
        }
    }
    keepDistinctFrom(checked, path);
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(checked).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    FolderSync::sync(folder);
    return true;
}

} // namespace

QString UserDefaults::filePath()
{
    return UserLocations::configHome() + u'/' + organization + u'/' + application + u".conf"_s;
}

void UserDefaults::removeLeftovers()
{
    const QFileInfo file(filePath());
    QDir folder = file.dir();
    const QStringList names =
        folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (DataFile::isTemporaryName(name, file.fileName()))
            QDir(folder.filePath(name)).removeRecursively();
    }
}

QVariant UserDefaults::value(const QString &key)
{
    return settings().value(key);
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    removeLeftoversOnce();
    const QString path = filePath();
    QMap<QString, QVariant> values = storedValues(path);
    const auto stored = values.constFind(key);
    if (stored != values.cend() && storedForm(*stored) == storedForm(value))
        return true;
    values.insert(key, value);
    return writeWhole(path, values);
}

bool UserDefaults::contains(const QString &key)
{
    return settings().contains(key);
}

std::optional<bool> UserDefaults::boolean(const QString &key)
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == "true"_L1)
            return true;
        if (text == "false"_L1)
            return false;
    }
    return std::nullopt;
}

bool UserDefaults::notificationsEnabled()
{
    return boolean(notificationsEnabledKey).value_or(notificationsEnabledDefault);
}

void UserDefaults::setNotificationsEnabled(bool enabled)
{
    setValue(notificationsEnabledKey, enabled);
}

void UserDefaults::storeNotificationsEnabledIfAbsent()
{
    if (!contains(notificationsEnabledKey))
        setValue(notificationsEnabledKey, notificationsEnabledDefault);
}

std::optional<bool> UserDefaults::lastKnownSafeToClose()
{
    return boolean(lastKnownSafeToCloseKey);
}

void UserDefaults::setLastKnownSafeToClose(bool safe)
{
    setValue(lastKnownSafeToCloseKey, safe);
}
