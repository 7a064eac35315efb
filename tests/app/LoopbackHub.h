// A model hub on 127.0.0.1 for the download tests: serves /<repo>/resolve/<rev>/<path>
// from memory over HTTP/1.1, one request per connection, and records the paths asked
// for. A route can answer with any status, redirect, or send part of its body and then
// stay silent; an unknown path gets a 404. It lives as long as the test that starts it.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <string>

namespace hushmark::testing {

class LoopbackHub : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray location;
        int stallAfter = -1;  // send this many body bytes, then nothing
    };

    LoopbackHub()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }

    std::map<QByteArray, Route> routes;
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray& request = buffers_[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n")) return;
            const QByteArray path = request.split(' ').value(1);
            buffers_.erase(socket);
            requests << path;
            const auto found = routes.find(path);
            const Route route = found == routes.end() ? Route{404, "missing"} : found->second;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\n" +
                              "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
            socket->write(head + "\r\n");
            if (route.stallAfter >= 0) {
                socket->write(route.body.left(route.stallAfter));
                return;  // the connection stays open and silent
            }
            socket->write(route.body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

} // namespace hushmark::testing
