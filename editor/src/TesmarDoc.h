// The editor's document: the project path and its trailing string; the timeline and the bin it
// saves live in the view.
#pragma once

#include <afxwin.h>

class CTesmarDoc : public CDocument {
    DECLARE_DYNCREATE(CTesmarDoc)
public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    CString m_strTrailer;
};
