// The edit-request table's keys kept naming the same clips while the timeline's clips change
// index. Only the entries of one owner (the editor's main window) and one track kind move.
#pragma once

#include <SharedStateBlock.h>

#include <vector>

namespace editrequests {

// A clip at nIndex left its track. A taken entry that named it is returned for its taker's
// window to be closed; one still waiting for a taker is freed. Later keys move down by one.
std::vector<uint32_t> OnRemoved(EditRequest* table, int nCount, uint32_t owner, int nKind, int nIndex);
// A clip came in at nIndex: keys at or above it move up by one.
void OnInserted(EditRequest* table, int nCount, uint32_t owner, int nKind, int nIndex);
// A clip moved from nOldIndex to nNewIndex.
void OnMoved(EditRequest* table, int nCount, uint32_t owner, int nKind, int nNewIndex, int nOldIndex);

// The taker windows of this owner's taken entries: every entry (selector 0), the timeline's
// Insert AV and Ex Audio entries (selector 1, kinds 3 to 5), or the entries of the kind equal
// to the selector.
std::vector<uint32_t> Takers(const EditRequest* table, int nCount, uint32_t owner, int nSelector);

}  // namespace editrequests
