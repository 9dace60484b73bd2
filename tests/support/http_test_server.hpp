// Test helper: a tiny HTTP/1.0 server on 127.0.0.1 (a free port) serving canned answers, for the
// add-on download tests. Answers can be a status with a body, a redirect, or a slow drip.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A background thread takes connections one at a time, reads each request up to its blank line,
// looks the path up in a map and writes the answer before closing the connection. The test's
// thread fills that map through `set` and reads the request log, both under one mutex. A slow
// answer therefore holds back the next client, but not the test's own calls.
class HttpTestServer
{
public:
    struct Answer
    {
        int status = 200;
        std::string body;
        std::string location;   // a redirect target (status 3xx)
        // With a 10 byte body, `drip_bytes` 4 and `drip_ms` 100, pieces of 4, 4 and 2 bytes go
        // out, each followed by a 100 ms pause.
        int drip_ms = 0;        // when set, the body is sent one piece per interval
        size_t drip_bytes = 1;  // the size of such a piece
        // When false, Content-Length is left out and only the closed connection marks the end of
        // the body.
        bool announce_size = true;
    };

    HttpTestServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname reads back which one it was.
        addr.sin_port = 0;
        bind(m_socket, (sockaddr*)&addr, sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(m_socket, (sockaddr*)&addr, &len);
        m_port = ntohs(addr.sin_port);
        listen(m_socket, 16);
        m_thread = std::thread([this] { run(); });
    }
    ~HttpTestServer()
    {
        // The flag must come before the join, or `run` would never end; the socket is closed last
        // because the thread polls it until then.
        m_stop.store(true);
        m_thread.join();
        close(m_socket);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    /** The base URL, "http://127.0.0.1:<port>". */
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Replaces an earlier answer for the same path; a request already being answered keeps its own
    // copy.
    void set(const std::string& path, const Answer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[path] = answer;
    }
    void set(const std::string& path, const std::string& body) { Answer a;
        a.body = body;
        set(path, a); }

    /** The paths asked for so far, in order. */
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int hits(const std::string& path) const
    {
        int n = 0;
        for (const std::string& p : requests())
            n += p == path;
        return n;
    }

private:
    void run()
    {
        while (!m_stop.load())
        {
            pollfd p{m_socket, POLLIN, 0};
            // The 50 ms timeout lets an idle thread notice `m_stop` soon.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            serve(client);
            close(client);
        }
    }

    void serve(int client)
    {
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192)
        {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0 || recv(client, &c, 1, 0) != 1)
                return;
            head += c;
        }
        // For "GET /a.zip HTTP/1.0", a is 3 and b is 10, so the path is the 6 characters from
        // index 4: "/a.zip".
        const size_t a = head.find(' '), b = head.find(' ', a + 1);
        const std::string path = head.substr(a + 1, b - a - 1);
        Answer answer;
        answer.status = 404;
        answer.body = "not found";
        {
            // The answer is copied under the lock and sent after its release, so a long drip does
            // not block the test. Paths without an answer are logged too, and get the 404.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(path);
            auto it = m_answers.find(path);
            if (it != m_answers.end())
                answer = it->second;
        }
        std::string out = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\nConnection: close\r\n";
        if (!answer.location.empty())
            out += "Location: " + answer.location + "\r\n";
        if (answer.announce_size)
            out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        out += "\r\n";
        if (answer.drip_ms == 0)
            out += answer.body;
        if (!sendAll(client, out))
            return;
        if (answer.drip_ms > 0)
            for (size_t at = 0; at < answer.body.size(); at += std::max<size_t>(1, answer.drip_bytes))
            {
                // The minimum of 1 keeps the loop advancing when `drip_bytes` is 0; checking
                // `m_stop` before each piece lets the destructor cut a drip short.
                if (m_stop.load() || !sendAll(client, answer.body.substr(at, std::max<size_t>(1, answer.drip_bytes))))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.drip_ms));
            }
    }

    static bool sendAll(int client, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size())
        {
            // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE,
            // which would end the test process.
            const ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += (size_t)n;
        }
        return true;
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<std::string> m_requests;
};
