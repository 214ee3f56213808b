// Read access to the objects of a compiled HTML Help (.chm) file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct chmFile;

namespace vornel::app {

class ChmArchive {
public:
    explicit ChmArchive(const QString& path);

    bool IsOpen() const { return file_ != nullptr; }
    // The object at an archive path such as "/Function.htm"; nullopt when absent.
    std::optional<QByteArray> Object(const QString& path) const;
    // The archive paths of its ordinary files, such as "/Vornel.hhc".
    QStringList FilePaths() const;

private:
    struct Closer {
        void operator()(chmFile* file) const;
    };
    std::unique_ptr<chmFile, Closer> file_;
};

} // namespace vornel::app
