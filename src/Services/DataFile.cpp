#include "Services/DataFile.h"

#include "Models/JsonCodec.h"
#include "Platform/FolderSync.h"
#include "Platform/RegularFile.h"
#include "Platform/UserLocations.h"
#include "Services/DataFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

DataFile::DataFile(QString path, Clock clock) : m_path(std::move(path)), m_clock(std::move(clock)) {}

QString DataFile::dataFolder()
{
    return UserLocations::dataHome() + u"/com.tarnfield.Syncwarden"_s;
}

QString DataFile::defaultPath(const QString &fileName)
{
    return dataFolder() + u'/' + fileName;
}

std::optional<QJsonArray> DataFile::readArray()
{
    // A store made afresh reads what was saved before it; at start nothing is waiting.
    DataFileWriter::instance().waitForIdle();
    // Anything but a regular file reads as damaged, and a file too large for any list of
    // ours too: reading it whole could exhaust memory.
    const RegularFile::Content content = RegularFile::readWhole(m_path, maximumFileSize);
    if (content.status == RegularFile::Status::missing)
        return std::nullopt;
    if (content.status != RegularFile::Status::read) {
        m_damaged = true;
        return std::nullopt;
    }
    const QByteArray &bytes = content.bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        m_damaged = true;
        return std::nullopt;
    }
    return document.array();
}

bool DataFile::isTemporaryName(QStringView name, QStringView target)
{
    // QSaveFile names its temporary file as QTemporaryFile does: the target's name, a dot
    // and six characters from A-Z, a-z and 0-9.
    constexpr qsizetype randomLength = 6;
    if (name.size() != target.size() + 1 + randomLength || !name.startsWith(target) ||
        name.at(target.size()) != u'.')
        return false;
    const QStringView random = name.last(randomLength);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

void DataFile::removeLeftovers(const QString &path)
{
    const QFileInfo file(path);
    const QDir folder = file.dir();
    const QStringList names = folder.entryList({file.fileName() + u".*"_s}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QFileInfo leftover(folder.filePath(name));
        // A link is never ours: QSaveFile makes regular files.
        if (isTemporaryName(name, file.fileName()) && !leftover.isSymLink())
            QFile::remove(leftover.filePath());
    }
}

bool DataFile::keepDamagedCopy()
{
    if (!QFileInfo::exists(m_path))
        return true;
    const QString stamp = m_clock().toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString target = m_path + u".damaged-"_s + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + u".damaged-"_s + stamp + u'-' + QString::number(n);
    return QFile::rename(m_path, target);
}

bool DataFile::write(const QJsonArray &array)
{
    if (m_damaged) {
        // Keeping the damaged file matters more than this one write.
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()) || !keepDamagedCopy())
            return false;
        m_damaged = false;
    }
    return writeAtomically(m_path, JsonCodec::encodePretty(array));
}

void DataFile::save(const std::shared_ptr<DataFile> &file, std::function<QJsonArray()> encode)
{
    DataFileWriter::instance().enqueue(file->path(),
                                       [file, encode = std::move(encode)] { file->write(encode()); });
}

void DataFile::removeLeftoversLater(const QString &path)
{
    DataFileWriter::instance().enqueue({}, [path] { removeLeftovers(path); });
}

bool DataFile::writeAtomically(const QString &path, const QByteArray &data, QString *errorText)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A folder that cannot be made shows up as the open failure below.
    QDir().mkpath(folder);
    QSaveFile file(path);
    const auto fail = [&file, errorText] {
        if (errorText)
            *errorText = file.errorString();
        return false;
    };
    // Unbuffered, so that every byte reaches the file before commit(): Qt 6.4's commit()
    // reports success even when flushing its buffer failed (a full disk, a size limit).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    // A short write is retried with the rest, so a lasting failure ends in an error
    // that carries the system's description.
    for (qint64 written = 0; written < data.size();) {
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0) {
            const bool result = fail();
            file.cancelWriting();
            return result;
        }
        written += n;
    }
    if (!file.commit())
        return fail();
    // The rename is durable only once the folder itself is synced.
    FolderSync::sync(folder);
    return true;
}
