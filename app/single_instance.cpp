#include "app/single_instance.h"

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
    return QStringLiteral("Talvix-") + user;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit activationRequested();
        }
    });
}

bool SingleInstance::BecomePrimary() {
    QLocalSocket first;
    first.connectToServer(name_);
    if (first.waitForConnected(500)) {
        first.write("activate\n");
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
