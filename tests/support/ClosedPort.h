#pragma once

// A port on 127.0.0.1 where nothing answers, for as long as the object lives: the socket is bound but never
// listens, so a connection to it is refused, and no other process can take the port meanwhile.

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ClosedPort final
{
public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (m_socket >= 0 && ::bind(m_socket, generic, length) == 0 && ::getsockname(m_socket, generic, &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ClosedPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be bound.
    int port() const { return m_port; }
    // http://127.0.0.1:<port><path>
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path; }

private:
    int m_socket;
    int m_port = 0;
};
