// The common controls of the class library: <afxwin.h> and the control classes.
#pragma once

#include <afxwin.h>
#include <afxx/cmn.h>
