// What the library's sources share about the calling thread.
#pragma once

#include <afxwin.h>

namespace afx::detail {

// The CWinThread object of the calling thread (null on a thread the library did not start,
// until the application object is set on it).
CWinThread* CurrentThreadObject();
void SetCurrentThreadObject(CWinThread* pThread);

// The application object as a CWinThread (see SetApp).
CWinThread* AppThread();

}  // namespace afx::detail
