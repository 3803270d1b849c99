// A printer's raw TCP port for tests: a listener on the loopback address that keeps what each
// connection carried.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <windef.h>

namespace platform::testing {

// A printer's raw port on 127.0.0.1 and an unprivileged port the system picks. It takes one
// connection at a time and keeps what each one carried; with a limit it resets a connection
// after that many bytes, as a printer that goes away in the middle of a job.
class RawListener {
  public:
    struct Connection {
        std::string bytes;
        bool closed = false;
    };

    explicit RawListener(size_t resetAfter = 0) : resetAfter_(resetAfter) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // A printer that goes away takes little into its buffers: the sender's writes after
        // the reset then meet it instead of all landing in the connection's buffers first.
        if (resetAfter_ && listener_ >= 0) {
            const int small = 8192;
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        const bool ok = listener_ >= 0 &&
                        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        ::listen(listener_, 4) == 0 &&
                        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) == 0;
        EXPECT_TRUE(ok) << "cannot listen on the loopback address";
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawListener() {
        stop_ = true;
        thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }

    DWORD port() const { return port_; }

    // Waits until the connection has ended; false when it did not within a few seconds.
    bool waitClosed(size_t index, Connection& out) {
        std::unique_lock<std::mutex> lock(lock_);
        const bool done = changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return connections_.size() > index && connections_[index].closed;
        });
        if (connections_.size() > index)
            out = connections_[index];
        return done;
    }
    // Waits until the connection has carried at least n bytes.
    bool waitBytes(size_t index, size_t n) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return connections_.size() > index && connections_[index].bytes.size() >= n;
        });
    }
    size_t connectionCount() {
        std::lock_guard<std::mutex> lock(lock_);
        return connections_.size();
    }

  private:
    bool ready(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20) > 0;
    }
    void serve() {
        while (!stop_) {
            if (!ready(listener_))
                continue;
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c >= 0)
                receive(c);
        }
    }
    void receive(int c) {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(lock_);
            index = connections_.size();
            connections_.emplace_back();
        }
        char buffer[65536];
        size_t total = 0;
        while (!stop_) {
            if (!ready(c))
                continue;
            size_t want = sizeof buffer;
            if (resetAfter_ && resetAfter_ - total < want)
                want = resetAfter_ - total;
            const ssize_t n = ::recv(c, buffer, want, 0);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
            std::lock_guard<std::mutex> lock(lock_);
            connections_[index].bytes.append(buffer, static_cast<size_t>(n));
            changed_.notify_all();
            if (resetAfter_ && total >= resetAfter_) {
                linger reset{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                break;
            }
        }
        ::close(c);
        std::lock_guard<std::mutex> lock(lock_);
        connections_[index].closed = true;
        changed_.notify_all();
    }

    size_t resetAfter_;
    int listener_ = -1;
    DWORD port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Connection> connections_;
};

}  // namespace platform::testing
