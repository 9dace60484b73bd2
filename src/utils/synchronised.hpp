// Synchronised: a value guarded by its own mutex, shared between the main thread and the download thread.
#pragma once

#include <pthread.h>

/** A value of type T together with the (non-recursive) mutex that guards it.
 *
 *  Either use `getAtomic()`/`setAtomic()`, which lock around a copy, or hold the lock with
 *  `lock()`/`unlock()` while using the reference from `getData()`. A thread that holds the lock
 *  must not call `getAtomic()` or `setAtomic()` on the same object before unlocking. The mutex is
 *  available through `getMutex()` for waits on a condition variable. */
template <typename T> class Synchronised
{
public:
    /** A default-made value. */
    Synchronised() : m_data() { pthread_mutex_init(&m_mutex, nullptr); }
    /** The given initial value. */
    explicit Synchronised(const T& v) : m_data(v) { pthread_mutex_init(&m_mutex, nullptr); }
    /** Destroys the mutex, then the value. A value that holds pointers frees only its own storage. */
    ~Synchronised() { pthread_mutex_destroy(&m_mutex); }

    // A mutex cannot be copied or moved.
    Synchronised(const Synchronised&) = delete;
    Synchronised& operator=(const Synchronised&) = delete;

    /** A reference to the value; the caller holds the lock while it uses it. */
    T& getData() { return m_data; }

    /** Locks, copies the value, unlocks and returns the copy. */
    T getAtomic() const
    {
        pthread_mutex_lock(&m_mutex);
        T v = m_data;
        pthread_mutex_unlock(&m_mutex);
        return v;
    }

    /** Locks, assigns the value and unlocks. */
    void setAtomic(const T& v)
    {
        pthread_mutex_lock(&m_mutex);
        m_data = v;
        pthread_mutex_unlock(&m_mutex);
    }

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

    /** The mutex itself, for waiting on a condition variable. */
    pthread_mutex_t* getMutex() { return &m_mutex; }

private:
    // The mutex is set up in the constructor body, after the value exists, and torn down in the
    // destructor body, before the value is destroyed.
    mutable pthread_mutex_t m_mutex;
    T m_data;
};
