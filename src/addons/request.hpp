// Request: one job for the download thread (a file to fetch, the start-up exchange, or the end).
#pragma once

#include "utils/synchronised.hpp"

#include <atomic>
#include <string>

class Addon;

/** One queued download or command. Progress reads 0..0.99 while running, 1.0 when the file is in
 *  place and -1.0 when it failed. The cancel and manage-memory flags are set by the requester and
 *  read by the download thread, so they are atomic. */
class Request
{
public:
    enum HttpCommands
    {
        QUIT = 0,
        INIT = 1,
        REINIT = 2,
        DOWNLOAD = 3
    };

    Request(HttpCommands command, int priority, bool manage_memory)
        : Request(command, priority, manage_memory, "", "")
    {
    }
    Request(HttpCommands command, int priority, bool manage_memory, const std::string& url,
            const std::string& save)
        : m_progress(0.0f), m_url(url), m_save(save), m_priority(priority), m_cancel(false), m_command(command),
          m_manage_memory(manage_memory)
    {
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    float getProgress() const { return m_progress.getAtomic(); }
    void setProgress(float f) { m_progress.setAtomic(f); }
    const std::string& getURL() const { return m_url; }
    const std::string& getSavePath() const { return m_save; }
    int getPriority() const { return m_priority; }
    HttpCommands getCommand() const { return m_command; }
    bool isCancelled() const { return m_cancel.load(); }
    void cancel() { m_cancel.store(true); }
    bool manageMemory() const { return m_manage_memory.load(); }
    /** Hands a request the requester no longer waits for to the thread, which then frees it. */
    void setManageMemory(bool m) { m_manage_memory.store(m); }

    /** The requester gives the request up (a dialog closed during its download): the transfer is
     *  cancelled and the thread frees the request. Returns false when the request had already
     *  ended, in which case the caller still owns it and deletes it. */
    bool handOver()
    {
        m_progress.lock();
        const float p = m_progress.getData();
        const bool running = p >= 0.0f && p < 1.0f;
        if (running)
        {
            m_manage_memory.store(true);
            m_cancel.store(true);
        }
        m_progress.unlock();
        return running;
    }
    /** The thread stores the final progress; returns whether it must free the request. Done under
     *  the progress lock, so that handOver() and the owner's delete cannot slip in between. */
    bool finish(float progress)
    {
        m_progress.lock();
        m_progress.getData() = progress;
        const bool managed = m_manage_memory.load();
        m_progress.unlock();
        return managed;
    }

    /** The add-on whose icon this download is: a successful download marks it ready. */
    void setAddonIconNotification(Addon* addon) { m_addon = addon; }
    void notifyAddon();

    /** Orders the queue: larger priorities come first. */
    class Compare
    {
    public:
        bool operator()(const Request* a, const Request* b) const { return a->m_priority < b->m_priority; }
    };

private:
    Synchronised<float> m_progress;
    std::string m_url;
    std::string m_save;
    int m_priority;
    std::atomic<bool> m_cancel;
    HttpCommands m_command;
    std::atomic<bool> m_manage_memory;
    Addon* m_addon = nullptr;
};
