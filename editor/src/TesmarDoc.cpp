#include "TesmarDoc.h"

IMPLEMENT_DYNCREATE(CTesmarDoc, CDocument)

BOOL CTesmarDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CTesmarDoc::Serialize(CArchive& ar)
{
}
