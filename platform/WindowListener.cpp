#include "platform/WindowListener.h"

#include "platform/WindowMessageRecord.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Connections served at once; when all are taken, the one silent longest makes room for a new one.
constexpr std::size_t kMaxConnections = 256;
// A connection that sends nothing for this long is dropped: a copy sends its message at once, and
// idle connections must not hold the slots that later copies need.
constexpr Clock::duration kIdleLimit = std::chrono::seconds(2);
// Out of descriptors with no connection to drop, accepting rests this long instead of spinning on
// a backlog it cannot take.
constexpr Clock::duration kDescriptorPause = std::chrono::milliseconds(100);

struct Connection {
    int socket;
    Clock::time_point deadline;     // dropped when it has sent nothing by then
    std::vector<std::byte> pending; // bytes of a record not yet complete
};

bool IsFromThisUser(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == geteuid();
}

// Reads what the connection has and delivers its complete records. False when the connection is
// over: closed by the peer, failed, or sending something that is not a message record.
bool ServeConnection(Connection& connection, WindowMessageSink& sink) {
    std::byte buffer[4096];
    ssize_t received = recv(connection.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    if (received == 0) {
        return false;
    }
    connection.pending.insert(connection.pending.end(), buffer, buffer + received);
    std::size_t offset = 0;
    for (; connection.pending.size() - offset >= kWindowMessageRecordSize;
         offset += kWindowMessageRecordSize) {
        std::span<const std::byte, kWindowMessageRecordSize> record(connection.pending.data() + offset,
                                                                    kWindowMessageRecordSize);
        auto message = DecodeWindowMessage(record);
        if (!message) {
            return false;
        }
        sink.PostToWindow(message->message, message->wParam, message->lParam);
    }
    connection.pending.erase(connection.pending.begin(),
                             connection.pending.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

} // namespace

WindowListener::WindowListener(int listeningSocket, int stopEvent, WindowMessageSink& sink)
    : m_listeningSocket(listeningSocket), m_stopEvent(stopEvent), m_sink(sink),
      m_thread(&WindowListener::Run, this) {}

WindowListener::~WindowListener() {
    eventfd_write(m_stopEvent, 1);
    m_thread.join();
    close(m_stopEvent);
    close(m_listeningSocket);
}

namespace {

void DropClosed(std::vector<Connection>& connections) {
    std::erase_if(connections, [](const Connection& connection) { return connection.socket < 0; });
}

// Closes the connections past their deadline, except those with bytes come in at the last moment.
void DropSilent(std::vector<Connection>& connections, Clock::time_point now) {
    for (Connection& connection : connections) {
        if (connection.deadline > now) {
            continue;
        }
        std::byte next;
        if (recv(connection.socket, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
            connection.deadline = now + kIdleLimit;
            continue;
        }
        close(connection.socket);
        connection.socket = -1;
    }
    DropClosed(connections);
}

void DropSilentLongest(std::vector<Connection>& connections) {
    auto oldest =
        std::min_element(connections.begin(), connections.end(),
                         [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
    close(oldest->socket);
    connections.erase(oldest);
}

// The poll timeout until `until`, rounded up to whole milliseconds; -1 for no time at all.
int MillisecondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until == Clock::time_point::max()) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

} // namespace

void WindowListener::Run() {
    std::vector<Connection> connections;
    std::vector<pollfd> watched;
    Clock::time_point acceptingAgain{};
    for (;;) {
        Clock::time_point now = Clock::now();
        DropSilent(connections, now);
        const bool accepting = now >= acceptingAgain;
        Clock::time_point wake = accepting ? Clock::time_point::max() : acceptingAgain;
        watched.clear();
        watched.push_back({m_stopEvent, POLLIN, 0});
        watched.push_back({accepting ? m_listeningSocket : -1, POLLIN, 0});
        for (const Connection& connection : connections) {
            watched.push_back({connection.socket, POLLIN, 0});
            wake = std::min(wake, connection.deadline);
        }
        if (poll(watched.data(), watched.size(), MillisecondsUntil(wake, now)) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
        now = Clock::now();
        // The connections polled this round first, then a new one, polled from the next round on.
        for (std::size_t index = 0; index < connections.size(); ++index) {
            if (watched[index + 2].revents == 0) {
                continue;
            }
            connections[index].deadline = now + kIdleLimit;
            if (!ServeConnection(connections[index], m_sink)) {
                close(connections[index].socket);
                connections[index].socket = -1;
            }
        }
        DropClosed(connections);
        if ((watched[1].revents & POLLIN) == 0) {
            continue;
        }
        if (connections.size() >= kMaxConnections) {
            DropSilentLongest(connections);
        }
        int socket = accept4(m_listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0 && IsFromThisUser(socket)) {
            connections.push_back({socket, now + kIdleLimit, {}});
        } else if (socket >= 0) {
            close(socket);
        } else if ((errno == EMFILE || errno == ENFILE) && connections.empty()) {
            acceptingAgain = now + kDescriptorPause;
        } else if (errno == EMFILE || errno == ENFILE) {
            DropSilentLongest(connections);
        }
    }
    for (const Connection& connection : connections) {
        close(connection.socket);
    }
}
