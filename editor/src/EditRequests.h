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

// The entry of this owner that names the clip (kind, key and file name), waiting or taken; -1
// when there is none.
int Find(const EditRequest* table, int nCount, uint32_t owner, int nKind, int nKey, const char* path);

// The taken entries of this owner whose taker sent new points back (done set), for the timeline's
// kinds (1, 3, 4 and 5), in table order.
std::vector<int> Returned(const EditRequest* table, int nCount, uint32_t owner);

// What Claim gives besides an entry's index.
constexpr int kTableFull = -1;
constexpr int kPathTooLong = -2;  // the file name does not fit the entry's field with its zero

// Takes the first free entry for a request and fills it. Several editors share the table, so
// the entry is taken by one compare-exchange of its state (free -> waiting) before anything
// else is written; the caller then names it as the last request and starts the partner.
int Claim(EditRequest* table, int nCount, uint32_t owner, int nKind, int nKey, const char* path, int32_t in,
          int32_t out);
// Gives a claimed entry back (the partner that was to take it could not be started).
void Free(EditRequest* table, int nIndex);

}  // namespace editrequests
