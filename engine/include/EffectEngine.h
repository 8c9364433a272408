// The effect plug-in host. CEffectEngine stands for one library of the "Effect" folder beside
// the program, CEffectEngineDriver loads them all and finds effects by name. One render at a
// time per driver.
#pragma once

#include "EffectParam.h"
#include "EffectPlugin.h"

#include <afxwin.h>

class CEffectEngine : public CObject {
    DECLARE_DYNCREATE(CEffectEngine)
public:
    CEffectEngine();
    // Empties the list and frees the library.
    ~CEffectEngine() override;
    CEffectEngine(const CEffectEngine&) = delete;
    CEffectEngine& operator=(const CEffectEngine&) = delete;

    // Keeps the library and its entry (the engine frees the library from now on) and lists
    // its effects: names by index 0, 1, 2 ... while the entry has one.
    void LoadEffectNames(HMODULE hModule, EFFECTCONTROLPROC pfnControl);

    DWORD Control(int nEffect, int nCommand, void* pParam) const;

    HMODULE m_hModule;
    EFFECTCONTROLPROC m_pfnControl;
    CStringArray m_EffectNames;  // index in the list = the effect's index for the entry
};

class CEffectEngineDriver : public CObject {
    DECLARE_DYNCREATE(CEffectEngineDriver)
public:
    CEffectEngineDriver();
    // Deletes every engine.
    ~CEffectEngineDriver() override;
    CEffectEngineDriver(const CEffectEngineDriver&) = delete;
    CEffectEngineDriver& operator=(const CEffectEngineDriver&) = delete;

    // Loads every library of the program's "Effect" folder that has the entry, in the
    // folder's order. Libraries that do not load or lack the entry are passed over.
    void LoadPlugins();

    // Appends the names of every effect of every engine, in order, but "Text".
    void ListEffectNames(CStringArray& names) const;
    // The first engine, in load order, with an effect of exactly that name, and the effect's
    // index in it; null when none has.
    CEffectEngine* FindEffect(LPCTSTR lpszName, int* pIndex) const;

    // The entry's results for the named effect; 0 when no engine has it.
    DWORD HasSetup(LPCTSTR lpszName) const;
    DWORD RunSetup(LPCTSTR lpszName, EFFECT_SETUP* pSetup) const;
    DWORD GetParamSize(LPCTSTR lpszName) const;
    DWORD GetParams(LPCTSTR lpszName, void* pBlock) const;
    DWORD SetParams(LPCTSTR lpszName, const void* pBlock) const;

    // The set-up of an effect instance: the effect starts from the instance's parameters; an
    // accepted set-up gives the instance the effect's new parameters, a refused one leaves the
    // effect's current parameters as they were before. Non-zero when accepted.
    DWORD RunParamSetup(LPCTSTR lpszName, CEffectParam& param, EFFECT_SETUP* pSetup) const;

    // Rendering: begin remembers the effect for the frames and the end.
    DWORD EffectBeginRender(LPCTSTR lpszName, EFFECT_INFO* pInfo);
    DWORD EffectRenderFrame(EFFECT_INFO* pInfo);
    DWORD EffectEndRender();

    const CObArray& GetEngines() const { return m_Engines; }
    const CString& GetProgramFolder() const { return m_strProgramFolder; }

private:
    // The entry's result for a command of the named effect; 0 when no engine has it.
    DWORD Command(LPCTSTR lpszName, int nCommand, void* pParam) const;
    void DeleteEngines();

    CString m_strProgramFolder;  // drive and folder, with the closing backslash
    CObArray m_Engines;          // CEffectEngine, owned
    CEffectEngine* m_pRenderEngine;
    int m_nRenderIndex;
};
