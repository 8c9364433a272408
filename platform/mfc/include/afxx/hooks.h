// Class-library internal, for the GUI part of the class library: the places where the core
// hands work to it once it is loaded.
#pragma once

#include <afx.h>

class CCmdTarget;
struct AFX_CMDHANDLERINFO;

namespace afx::detail {

// Loads string nID of the string table of a resource module into rString; FALSE when the
// module has no such string. Until one is installed, CString::LoadString finds nothing.
using LoadStringHook = BOOL (*)(HINSTANCE hInstance, UINT nID, CString& rString);
void SetLoadStringHook(LoadStringHook hook);

// Routes a command of CCmdTarget::OnCmdMsg through the target's message maps. Until one is
// installed, no command target handles a command.
using CmdMsgHook = BOOL (*)(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
void SetCmdMsgHook(CmdMsgHook hook);

}  // namespace afx::detail
