// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests: each path serves a feed, a
// redirect, a transfer that stalls after its headers, or one that never ends.
#pragma once

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace rimglider::test {

class FeedServer : public QObject {
  public:
    // A feed by default; a redirect with status 302 and a `location`.
    struct Response {
        enum class Kind { body, stall, endless };
        Kind kind = Kind::body;
        int status = 200;
        QByteArray body{};
        QByteArray location{};      // sent as the Location header
        qint64 declaredLength = -1; // Content-Length to claim instead of the body's
    };

    // Plain HTTP, or HTTPS with certificate() for 127.0.0.1.
    explicit FeedServer(bool tls = false)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate());
            configuration.setPrivateKey(QSslKey(privateKeyPem, QSsl::Ec));
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            server_ = std::move(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        server_->listen(QHostAddress::LocalHost, 0);
        // Pending only once ready: a TLS connection after its handshake.
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                accept(socket);
        });
    }

    // Self-signed for IP 127.0.0.1, valid 2000 to 2100; a test key, nothing else.
    static QSslCertificate certificate()
    {
        return QSslCertificate(QByteArray("-----BEGIN CERTIFICATE-----\n"
                                          "MIIBWzCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
                                          "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM\n"
                                          "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABCiRY93FIf4BbMpf\n"
                                          "oioB+x/IfqPJN60g7pMR2Iy7k9TTJFxRUWTKBvJNcL5SwIUhc0bZWvaX9NjgNcLO\n"
                                          "gC959omjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV\n"
                                          "HQ4EFgQUYxE4kgcM0OJgi/aJy0ZAGktbUYQwCgYIKoZIzj0EAwIDRwAwRAIgEous\n"
                                          "XTk9F+zFhWXPAQgSKS3BrlL2my5ZLuZFZUpbQb4CIDKEk8XXEahT/iJYsSFI94Uk\n"
                                          "J9lF8xJcvtcu0rlxi8wJ\n"
                                          "-----END CERTIFICATE-----\n"));
    }

    [[nodiscard]] bool isListening() const { return server_->isListening(); }
    [[nodiscard]] QString url(const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(qobject_cast<QSslServer*>(server_.get()) ? "https" : "http")
            .arg(server_->serverPort())
            .arg(path);
    }
    void serve(const QString& path, Response response) { responses_[path] = std::move(response); }
    [[nodiscard]] int requests(const QString& path) const { return requests_.value(path); }
    [[nodiscard]] qint64 bytesSent() const { return bytesSent_; }
    // Connections the client still holds open.
    [[nodiscard]] int openConnections() const
    {
        int open = 0;
        for (const auto& socket : sockets_)
            open += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return open;
    }

  private:
    void accept(QTcpSocket* socket)
    {
        sockets_ << socket;
        auto* received = new QByteArray;
        connect(socket, &QObject::destroyed, [received] { delete received; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            if (!received->contains("\r\n\r\n")) return;
            const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
            received->clear();
            respond(socket, requestLine.value(1));
        });
    }

    void respond(QTcpSocket* socket, const QByteArray& path)
    {
        ++requests_[QString::fromUtf8(path)];
        const auto found = responses_.constFind(QString::fromUtf8(path));
        const Response response = found != responses_.cend() ? *found : Response{.status = 404, .body = "no such feed"};
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Whatever\r\n";
        switch (response.kind) {
        case Response::Kind::body: {
            const qint64 length = response.declaredLength >= 0 ? response.declaredLength : response.body.size();
            if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
            send(socket, head + "Content-Type: application/rss+xml\r\nContent-Length: " + QByteArray::number(length) +
                             "\r\nConnection: close\r\n\r\n" + response.body);
            if (response.declaredLength < 0) socket->disconnectFromHost();
            return;
        }
        case Response::Kind::stall:
            // A promise of more that never comes.
            send(socket, head + "Content-Length: 100000\r\nConnection: close\r\n\r\n<rss version=\"2.0\">");
            return;
        case Response::Kind::endless:
            send(socket, head + "Content-Type: application/rss+xml\r\nConnection: close\r\n\r\n<rss version=\"2.0\">");
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0)
                    send(socket, QByteArray(64 * 1024, ' '));
            });
            return;
        }
    }

    void send(QTcpSocket* socket, const QByteArray& data)
    {
        bytesSent_ += data.size();
        socket->write(data);
    }

    static inline const QByteArray privateKeyPem = "-----BEGIN PRIVATE KEY-----\n"
                                                   "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgHWdsfHo8LpcA9UHc\n"
                                                   "sW+aIOjxdl8UFBZXxyfCNF4MJlahRANCAAQokWPdxSH+AWzKX6IqAfsfyH6jyTet\n"
                                                   "IO6TEdiMu5PU0yRcUVFkygbyTXC+UsCFIXNG2Vr2l/TY4DXCzoAvefaJ\n"
                                                   "-----END PRIVATE KEY-----\n";

    std::unique_ptr<QTcpServer> server_;
    QMap<QString, Response> responses_;
    QMap<QString, int> requests_;
    QList<QPointer<QTcpSocket>> sockets_;
    qint64 bytesSent_ = 0;
};

} // namespace rimglider::test
