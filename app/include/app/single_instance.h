// One copy of the tool per user and display: the first copy listens on a
// local socket named after the window's title, the user and the display; a
// later copy connects to it, which makes the first one come to the front,
// and then ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vornel::app {

// "Talvix-<user>[-<Wayland display>][-<X display>]", the socket name of the
// copy of the current user on the current display.
QString InstanceName();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when no other copy answers: this process is the first and listens
    // from now on.  False when another copy was told to come to the front and
    // was handed `files`.
    bool BecomePrimary(const QStringList& files = {});

signals:
    // A later copy was started, with these files (none, often).
    void activationRequested(const QStringList& files);

private:
    QString name_;
    QLocalServer server_;
};

} // namespace vornel::app
