/*
 * Owns a CHMLib handle and copies data out of it into Qt types. A failed open leaves the handle
 * null, and both readers test for that first, so they then return nullopt or an empty list.
 */
#include "app/chm_archive.h"

#include <QFile>
#include <chm_lib.h>

namespace vornel::app {

void ChmArchive::Closer::operator()(chmFile* file) const {
    chm_close(file);
}

ChmArchive::ChmArchive(const QString& path)
    : file_(chm_open(QFile::encodeName(path).constData())) {}

std::optional<QByteArray> ChmArchive::Object(const QString& path) const {
    if (!file_)
        return std::nullopt;
    chmUnitInfo info{};
    const QByteArray name = path.toUtf8();
    if (chm_resolve_object(file_.get(), name.constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The length comes from the file, so it is limited to 64 MiB before memory is allocated for
    // it.
    if (info.length > static_cast<LONGUINT64>(64 * 1024 * 1024))
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(info.length), Qt::Uninitialized);
    const LONGINT64 read = chm_retrieve_object(
        file_.get(), &info, reinterpret_cast<unsigned char*>(data.data()), 0, info.length);
    // The buffer starts uninitialized, so after a short read its tail would be garbage; the whole
    // object is refused instead.
    if (read != static_cast<LONGINT64>(info.length))
        return std::nullopt;
    return data;
}

QStringList ChmArchive::FilePaths() const {
    QStringList paths;
    if (!file_)
        return paths;
    // Captures nothing so that it converts to the C callback pointer; the list travels through the
    // context argument.
    const auto collect = [](chmFile*, chmUnitInfo* info, void* context) -> int {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(info->path));
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(file_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &paths);
    return paths;
}

} // namespace vornel::app
