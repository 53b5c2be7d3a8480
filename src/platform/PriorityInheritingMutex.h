#pragma once
// A mutex that lends its waiter's priority to its holder (POSIX priority inheritance): where a
// real-time frame thread waits for a lock the GUI thread holds, the GUI thread runs at the frame
// thread's priority until it lets go, so busy ordinary work cannot keep the frame thread waiting.
// A drop-in for std::mutex with std::lock_guard and std::unique_lock (not std::condition_variable).

#include <pthread.h>

class PriorityInheritingMutex
{
public:
    PriorityInheritingMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~PriorityInheritingMutex() { pthread_mutex_destroy(&m_mutex); }
    PriorityInheritingMutex(const PriorityInheritingMutex&) = delete;
    PriorityInheritingMutex& operator=(const PriorityInheritingMutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
