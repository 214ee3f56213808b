#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <utility>

namespace vornel::app {

QString InstanceName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QDir::home().dirName();
    QString name = QStringLiteral("Talvix-") + user;
#ifndef _WIN32
    // Each X display and Wayland seat of the user has a copy of its own.
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const QString display = qEnvironmentVariable(variable);
        if (!display.isEmpty())
            name += '-' + display;
    }
#endif
    // A socket name is a file name: separators and other signs become '_',
    // and a name too long for a socket path is shortened to its hash.
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != '-' && c != '.' && c != '_')
            c = '_';
    }
    constexpr qsizetype kMaxNameLength = 64;
    if (name.size() > kMaxNameLength) {
        name = QStringLiteral("Talvix-") +
               QString::fromLatin1(
                   QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return name;
}

// A later copy writes "activate" and then one line per file, each path
// percent-encoded so that no name can break the lines, and disconnects; the
// first copy acts once the whole message is in.
SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
                const QList<QByteArray> lines = peer->readAll().split('\n');
                QStringList files;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    if (!lines.at(i).isEmpty())
                        files << QString::fromUtf8(QByteArray::fromPercentEncoding(lines.at(i)));
                }
                peer->deleteLater();
                emit activationRequested(files);
            });
        }
    });
}

bool SingleInstance::BecomePrimary(const QStringList& files) {
    QLocalSocket first;
    first.connectToServer(name_);
    if (first.waitForConnected(500)) {
        QByteArray message = "activate\n";
        for (const QString& file : files)
            message += file.toUtf8().toPercentEncoding() + '\n';
        first.write(message);
        first.waitForBytesWritten(500);
        first.disconnectFromServer();
        return false;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name_) && server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered, so the socket was left behind by a copy that crashed.
        QLocalServer::removeServer(name_);
        server_.listen(name_);
    }
    return true;
}

} // namespace vornel::app
