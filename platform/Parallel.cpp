#include "platform/Parallel.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tessel::detail {
namespace {

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A lock for the pool's list of calls, held for a few instructions at a time: waiting for
// it spins (then yields) rather than sleeping, since a sleeping waiter is woken late on a
// busy machine.
class SpinLock {
public:
    void lock() {
        for (unsigned round = 0; flag.exchange(true, std::memory_order_acquire);)
            while (flag.load(std::memory_order_relaxed))
                if (++round < 256)
                    relax();
                else
                    std::this_thread::yield();
    }
    void unlock() { flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag{false};
};

// Returns once Value differs from Seen: spinning for a few tens of microseconds, so that
// calls made one after another find their threads awake, then asleep in the kernel.
void awaitChange(const std::atomic<unsigned>& Value, unsigned Seen) {
    constexpr auto spinFor = std::chrono::microseconds(50);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1;; ++round) {
        if (Value.load() != Seen) return;
        relax();
        if (round % 64 == 0 && std::chrono::steady_clock::now() - start > spinFor) break;
    }
    Value.wait(Seen);
}

// One parallelFor call: its jobs, who takes the next one, and how it ended. Lives on its
// caller's stack; the pool lists it while helpers may still join.
struct Call {
    Call(size_t Count, unsigned Helpers, void (*Run)(void*, size_t), void* Context)
        : count(Count), run(Run), context(Context), helperSlots(Helpers) {}

    const size_t count;
    void (*const run)(void*, size_t);
    void* const context;
    unsigned helperSlots; // helpers that may still join (guarded by the pool's lock)

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<unsigned> inside{0}; // helpers working on it now
    std::mutex errorLock;
    std::exception_ptr error;

    bool hasJobsLeft() const {
        return !failed.load(std::memory_order_relaxed) && next.load(std::memory_order_relaxed) < count;
    }

    // Takes jobs in index order until none are left or one has failed.
    void work() {
        for (size_t i; !failed.load(std::memory_order_relaxed) &&
                       (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                run(context, i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    }
};

// Threads started on demand (up to one fewer than the processors, the caller being the
// last) and kept asleep between calls. Never freed: a parallelFor from a static object's
// destructor still runs, on its caller's thread alone, after the threads have stopped.
class WorkerPool {
public:
    static WorkerPool& instance() {
        static WorkerPool* const pool = new WorkerPool;
        // Stops the threads at exit, or when the shared library holding this copy of the
        // pool is unloaded, before its code goes away.
        static struct Stopper {
            ~Stopper() { pool->stop(); }
        } stopper;
        return *pool;
    }

    void run(Call& TheCall) {
        start(TheCall.helperSlots);
        {
            const std::lock_guard<SpinLock> guard(lock);
            calls.push_back(&TheCall);
        }
        // One sleeping thread is woken here, and the first to join wakes the rest: the
        // caller pays for one wake-up, not one per thread.
        posted.fetch_add(1);
        posted.notify_one();
        TheCall.work();
        // No job left to take: close the call to newcomers, then wait for the helpers
        // still on it. A helper counts itself out before it bumps `left`, so a change of
        // `left` seen here after reading a count above zero means another look is due.
        {
            const std::lock_guard<SpinLock> guard(lock);
            calls.erase(std::find(calls.begin(), calls.end(), &TheCall));
        }
        for (;;) {
            const unsigned seen = left.load();
            if (TheCall.inside.load() == 0) return;
            awaitChange(left, seen);
        }
    }

private:
    WorkerPool() {
        calls.reserve(64);
        pthread_atfork(
            [] {
                instance().threadsLock.lock();
                instance().lock.lock();
            },
            [] {
                instance().lock.unlock();
                instance().threadsLock.unlock();
            },
            [] { instance().forgetThreadsAfterFork(); });
    }

    // Starts threads until Wanted are running (fewer if the system refuses more).
    void start(unsigned Wanted) {
        Wanted = std::min(Wanted, processorCount() - 1);
        if (started.load(std::memory_order_relaxed) >= Wanted) return;
        const std::lock_guard<std::mutex> guard(threadsLock);
        while (threads.size() < Wanted && !stopping && !startRefused) {
            try {
                threads.emplace_back([this] { serve(); });
                started.store(unsigned(threads.size()), std::memory_order_relaxed);
            } catch (const std::system_error&) {
                // No more threads to be had: the ones running and the callers do the work.
                startRefused = true;
            }
        }
        // Returns once every thread is past its start-up, so no thread is still being set
        // up (and holding the allocator's locks) when the caller forks after its call.
        for (unsigned seen; (seen = ready.load()) < threads.size();)
            ready.wait(seen);
    }

    // A worker: joins any call with jobs left and room for a helper, else waits for one.
    void serve() {
        ready.fetch_add(1);
        ready.notify_all();
        for (;;) {
            const unsigned seen = posted.load();
            Call* call = nullptr;
            bool moreWanted = false;
            {
                const std::lock_guard<SpinLock> guard(lock);
                if (stopping) return;
                const auto open = std::find_if(calls.begin(), calls.end(), [](const Call* c) {
                    return c->helperSlots > 0 && c->hasJobsLeft();
                });
                if (open != calls.end()) {
                    call = *open;
                    --call->helperSlots;
                    ++call->inside;
                    moreWanted = call->helperSlots > 0;
                }
            }
            if (!call) {
                awaitChange(posted, seen);
                continue;
            }
            if (moreWanted) posted.notify_all();
            call->work();
            call->inside.fetch_sub(1); // the last touch of the call: its caller may return now
            left.fetch_add(1);
            left.notify_all();
        }
    }

    void stop() {
        const std::lock_guard<std::mutex> guard(threadsLock);
        {
            const std::lock_guard<SpinLock> listGuard(lock);
            stopping = true;
        }
        posted.fetch_add(1);
        posted.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    // In the child of a fork only the forking thread lives on; the others' handles are
    // dropped unjoined (they name nothing here) and fresh threads start when next wanted.
    // Calls listed belong to threads of the parent.
    void forgetThreadsAfterFork() {
        for (std::thread& thread : threads)
            new (&thread) std::thread;
        threads.clear();
        started = 0;
        ready = 0;
        calls.clear();
        startRefused = false;
        lock.unlock();
        threadsLock.unlock();
    }

    SpinLock lock; // guards calls and stopping
    std::vector<Call*> calls;
    bool stopping = false;  // set under both locks, so either suffices to read it
    std::mutex threadsLock; // guards threads and startRefused
    std::vector<std::thread> threads;
    bool startRefused = false;
    std::atomic<unsigned> started{0}; // threads.size(), for a look without the lock
    std::atomic<unsigned> ready{0};   // threads that have reached serve()
    std::atomic<unsigned> posted{0};  // bumped when a call is listed or the pool stops
    std::atomic<unsigned> left{0};    // bumped when a helper leaves a call
};

} // namespace

void runParallel(size_t Count, unsigned Threads, void (*Run)(void*, size_t), void* Context) {
    Call call(Count, Threads - 1, Run, Context);
    WorkerPool::instance().run(call);
    if (call.error) std::rethrow_exception(call.error);
}

} // namespace tessel::detail
