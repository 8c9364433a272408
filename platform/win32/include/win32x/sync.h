// Layer-internal, shared with the other platform layers: waitable kernel objects.
//
// Every waitable object of the layer (event, mutex, semaphore, thread, process) is a slot of the
// machine's object table in shared memory, so one wait can mix objects of any kind and of any
// process of the machine root, and wait-all is exact. Other layers make their own waitable
// objects out of events (the message queue's has-input event of a thread) and wait on them
// together with handles of the caller.
#pragma once

#include <win32/types.h>
#include <win32x/handles.h>

#include <memory>
#include <vector>

namespace win32::detail {

// A kernel object that the wait functions accept.
class WIN32_CXXAPI Waitable : public KernelObject {
public:
    ~Waitable() override;
    class Impl;
    Impl& impl() const { return *impl_; }

protected:
    explicit Waitable(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// An unnamed event of this process, for C++ code of the layer. It can be entered into the handle
// table (AllocHandle) like any other object.
WIN32_CXXAPI std::shared_ptr<Waitable> NewEvent(bool manualReset, bool initialState);
// SetEvent, ResetEvent and PulseEvent on an event object; false when obj is not an event.
WIN32_CXXAPI bool SignalEvent(const std::shared_ptr<Waitable>& event);
WIN32_CXXAPI bool ResetEventObject(const std::shared_ptr<Waitable>& event);

// The waitable object of a handle (pseudo handles included), or null.
WIN32_CXXAPI std::shared_ptr<Waitable> WaitableOfHandle(HANDLE handle);

// WaitForMultipleObjects on objects: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or
// WAIT_FAILED (last error set). At most MAXIMUM_WAIT_OBJECTS objects; with waitAll the same
// object twice fails with ERROR_INVALID_PARAMETER. The time-out runs on the layer clock.
WIN32_CXXAPI DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD timeoutMs);

}  // namespace win32::detail
