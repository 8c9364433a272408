// FieldRenderThread: the process-wide pair of threads that work on the two fields of a frame at
// once, thread 0 on the even field (first half), thread 1 on the odd field (second half), while
// the thread that posted the job waits. Between jobs both threads are parked by their start
// events and by suspension, so they take no processor time.
#pragma once

#include <windows.h>

// What a posted job works on: a render object does its half of the job for one field and
// touches only that field's lines (or that half of its buffer).
class FieldJobTarget {
public:
    virtual ~FieldJobTarget() = default;
    virtual void BlendField(int nField) {}
    virtual void FollowerCopyField(int nField) {}
    virtual void TitleRasterField(int nField) {}
    virtual void PixelConversionField(int nField) {}
};

class FieldRenderThread {
public:
    enum { jobQuit = 1, jobBlend = 2, jobFollowerCopy = 3, jobTitleRaster = 4, jobPixelConversion = 5 };

    // Pool creation (at module load): the threads and events are made by the first user; every
    // call counts one more user. FALSE when they cannot be made.
    static BOOL Create();
    // Pool end (at module unload): the last user sends both threads the quit job and closes the
    // events.
    static void End();

    // Post-and-wait: both threads run the job on the target, each for its field; returns when
    // both are done, with both threads suspended again. One post at a time.
    static void PostBlend(FieldJobTarget* pTarget) { Post(jobBlend, pTarget); }
    static void PostFollowerCopy(FieldJobTarget* pTarget) { Post(jobFollowerCopy, pTarget); }
    static void PostTitleRaster(FieldJobTarget* pTarget) { Post(jobTitleRaster, pTarget); }
    static void PostPixelConversion(FieldJobTarget* pTarget) { Post(jobPixelConversion, pTarget); }

    static LONG UseCount();
    // The thread of a field (0 even, 1 odd) while the pool exists.
    static HANDLE ThreadHandle(int nField);
    static DWORD ThreadId(int nField);

    // A user of the pool for a scope: the module's load and unload.
    class User {
    public:
        User() : m_bCreated(Create()) {}
        ~User()
        {
            if (m_bCreated)
                End();
        }
        BOOL Created() const { return m_bCreated; }
        User(const User&) = delete;
        User& operator=(const User&) = delete;

    private:
        BOOL m_bCreated;
    };

private:
    static void Post(int nJob, FieldJobTarget* pTarget);
    static DWORD WINAPI ThreadProc(LPVOID pJob);
};

// The module's trace routine: takes a printf-style message and writes nothing.
void PrRTTrace(const char* pszFormat, ...);
