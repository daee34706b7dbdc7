// Marks that tell ThreadSanitizer of work handed between threads through Qt.
#pragma once

// Hand-offs of work between threads that go through Qt (a task started on a
// thread pool, QtConcurrent work, a call queued to another thread, a wait
// condition) are invisible to ThreadSanitizer, since Qt itself is not
// instrumented. Each hand-off says so:
//
//   FLICKMARROW_HANDOFF_SEND(token);    // everything before is handed over
//   pool->start(task);                  // Qt copies the task into its queue
//   FLICKMARROW_HANDOFF_SENT();
//   ...
//   FLICKMARROW_HANDOFF_RECEIVE(token); // first thing in the task
//
// with the same address as token on both sides. Between SEND and SENT the
// sending thread's own accesses are not watched: they are Qt copying the
// task, which the task then reads on the other thread only after RECEIVE
// (the copy is made before the task is queued, so that order is Qt's).
// A hand-off through a mutex that Qt may release inside a wait is marked by
// FLICKMARROW_HANDOFF_RELEASE(token) instead, with nothing to leave
// unwatched. A QWaitCondition::wait unlocks and locks its QMutex inside Qt:
// FLICKMARROW_WAIT_BEGIN(&mutex) before it and FLICKMARROW_WAIT_END(&mutex)
// after it tell ThreadSanitizer so. Outside the ThreadSanitizer build all of
// these are nothing.

#if defined(__SANITIZE_THREAD__)
#define FLICKMARROW_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FLICKMARROW_TSAN 1
#endif
#endif

#ifdef FLICKMARROW_TSAN
#include <sanitizer/tsan_interface.h>
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#define FLICKMARROW_HANDOFF_TOKEN(token) const_cast<void*>(static_cast<const volatile void*>(token))
#define FLICKMARROW_HANDOFF_SEND(token) \
    (__tsan_release(FLICKMARROW_HANDOFF_TOKEN(token)), AnnotateIgnoreWritesBegin(__FILE__, __LINE__))
#define FLICKMARROW_HANDOFF_SENT() AnnotateIgnoreWritesEnd(__FILE__, __LINE__)
#define FLICKMARROW_HANDOFF_RELEASE(token) __tsan_release(FLICKMARROW_HANDOFF_TOKEN(token))
#define FLICKMARROW_HANDOFF_RECEIVE(token) __tsan_acquire(FLICKMARROW_HANDOFF_TOKEN(token))
#define FLICKMARROW_WAIT_BEGIN(mutex)                                                 \
    (static_cast<void>(__tsan_mutex_pre_unlock(FLICKMARROW_HANDOFF_TOKEN(mutex), 0)), \
     __tsan_mutex_post_unlock(FLICKMARROW_HANDOFF_TOKEN(mutex), 0))
#define FLICKMARROW_WAIT_END(mutex) \
    (__tsan_mutex_pre_lock(FLICKMARROW_HANDOFF_TOKEN(mutex), 0), __tsan_mutex_post_lock(FLICKMARROW_HANDOFF_TOKEN(mutex), 0, 0))
#else
#define FLICKMARROW_HANDOFF_SEND(token) static_cast<void>(sizeof(token))
#define FLICKMARROW_HANDOFF_SENT() static_cast<void>(0)
#define FLICKMARROW_HANDOFF_RELEASE(token) static_cast<void>(sizeof(token))
#define FLICKMARROW_HANDOFF_RECEIVE(token) static_cast<void>(sizeof(token))
#define FLICKMARROW_WAIT_BEGIN(mutex) static_cast<void>(sizeof(mutex))
#define FLICKMARROW_WAIT_END(mutex) static_cast<void>(sizeof(mutex))
#endif
