// The editor's edit defaults: the ordered temporary folder list, the thirteen default lengths,
// colours and audio fade switches (section "EditInit" of the profile) and the default
// transition, kept in "TrfxDef.dat" beside the program as the archive image of one effect.
#pragma once

#include "DefSheet.h"
#include "EffectParam.h"

#include <afxwin.h>

namespace editdefaults {

// "TempPath0", "TempPath1", ... up to the first empty value.
void LoadTempDirs(CWinApp* pApp, CStringArray& dirs);
// The list, then an empty value under the next key so that the list ends there.
void SaveTempDirs(CWinApp* pApp, const CStringArray& dirs);

// The thirteen values with their defaults (lengths of 25 frames on PAL, 30 otherwise).
void LoadValues(CWinApp* pApp, BOOL bPal, LONG values[defValueCount]);
void SaveValues(CWinApp* pApp, const LONG values[defValueCount]);

// Reads the default transition. FALSE for a missing, unreadable or damaged file (a block size
// beyond the bytes the file holds is damage, found before anything is allocated); the effect
// is then unspecified and the caller sets the built-in one.
BOOL LoadTransition(LPCTSTR lpszPath, CEffectParam& effect);
// Stores it into a new file beside the old one and puts that in its place, so a failed store
// leaves the old file as it was. FALSE when it could not be stored.
BOOL SaveTransition(LPCTSTR lpszPath, const CEffectParam& effect);

// The built-in default transition: "ディゾルブ" on a Japanese system (language 1041), else
// "Dissolve", no parameter block, the standard's pixel aspect and the given length.
void SetBuiltInTransition(CEffectParam& effect, BOOL bPal, LANGID nLanguage, LONG nLength);
// The effect safe area of the picture: the engine's overscan size, centred.
void SetSafeArea(CEffectParam& effect, BOOL bPal, LONG nOverScanX, LONG nOverScanY);

// "TrfxDef.dat" in the program's folder.
CString TransitionFilePath();

}  // namespace editdefaults
