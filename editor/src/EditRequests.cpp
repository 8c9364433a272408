/*
 * Keeps a request table shared by several editors in step with one owner's clips, and hands its
 * entries out and back. An entry's state word is either free, waiting, or the window value of
 * whoever took it. Claim turns a free entry into a waiting one and Free turns it back; OnRemoved,
 * OnInserted and OnMoved shift the keys after the clip list changes, and the lookups only read.
 * The state is accessed atomically, while owner, kind and key are plain fields.
 */
#include "EditRequests.h"

#include <atomic>
#include <cstring>

namespace editrequests {

namespace {

// Entries that name a clip of this owner's track: taken ones and those still waiting.
bool Names(EditRequest& r, uint32_t owner, int nKind)
{
    const int32_t state = std::atomic_ref<int32_t>(r.state).load();
    return r.owner == owner && state != sharedstate::kRequestFree && r.kind == nKind;
}

}  // namespace

std::vector<uint32_t> OnRemoved(EditRequest* table, int nCount, uint32_t owner, int nKind, int nIndex)
{
    std::vector<uint32_t> close;
    for (int i = 0; i < nCount; ++i) {
        EditRequest& r = table[i];
        if (!Names(r, owner, nKind))
            continue;
        if (r.key == nIndex) {
            // Names only told that the entry is not free, so the state is read again: a waiting
            // entry has no window to close, while a taken one's state is the value returned to the
            // caller.
            const int32_t state = std::atomic_ref<int32_t>(r.state).load();
            if (state == sharedstate::kRequestPending)
                std::atomic_ref<int32_t>(r.state).store(sharedstate::kRequestFree);
            else
                close.push_back(static_cast<uint32_t>(state));
        } else if (r.key > nIndex) {
            --r.key;
        }
    }
    return close;
}

void OnInserted(EditRequest* table, int nCount, uint32_t owner, int nKind, int nIndex)
{
    for (int i = 0; i < nCount; ++i)
        if (Names(table[i], owner, nKind) && table[i].key >= nIndex)
            ++table[i].key;
}

void OnMoved(EditRequest* table, int nCount, uint32_t owner, int nKind, int nNewIndex, int nOldIndex)
{
    // A move is a removal followed by an insertion, with the moved entry held aside. Moving index
    // 1 to 3: keys 2, 3 and 4 first become 1, 2 and 3, then the key 3 goes up to 4, and the held
    // entry takes 3.
    EditRequest* moved = nullptr;
    for (int i = 0; i < nCount; ++i) {
        EditRequest& r = table[i];
        if (!Names(r, owner, nKind))
            continue;
        if (r.key == nOldIndex && moved == nullptr)
            moved = &r;
        else if (r.key > nOldIndex)
            --r.key;
    }
    for (int i = 0; i < nCount; ++i) {
        EditRequest& r = table[i];
        if (&r != moved && Names(r, owner, nKind) && r.key >= nNewIndex)
            ++r.key;
    }
    if (moved != nullptr)
        moved->key = nNewIndex;
}

std::vector<uint32_t> Takers(const EditRequest* table, int nCount, uint32_t owner, int nSelector)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < nCount; ++i) {
        const EditRequest& r = table[i];
        // atomic_ref needs a non-const object here, so the const is cast away; the entry is only
        // read.
        const int32_t state = std::atomic_ref<int32_t>(const_cast<int32_t&>(r.state)).load();
        if (r.owner != owner || state == sharedstate::kRequestFree || state == sharedstate::kRequestPending)
            continue;
        // Selector 1 stands for the group of kinds 3 to 5, so an entry of kind 1 comes out only
        // with selector 0.
        const bool wanted = nSelector == 0 ? true : nSelector == 1 ? (r.kind >= 3 && r.kind <= 5) : r.kind == nSelector;
        if (wanted)
            out.push_back(static_cast<uint32_t>(state));
    }
    return out;
}

int Find(const EditRequest* table, int nCount, uint32_t owner, int nKind, int nKey, const char* path)
{
    for (int i = 0; i < nCount; ++i) {
        const EditRequest& r = table[i];
        const int32_t state = std::atomic_ref<int32_t>(const_cast<int32_t&>(r.state)).load();
        // The path must match byte for byte, so another spelling or letter case of the same file
        // is not found.
        if (state != sharedstate::kRequestFree && r.owner == owner && r.kind == nKind && r.key == nKey &&
            std::strncmp(r.file, path, sizeof r.file) == 0)
            return i;
    }
    return -1;
}

std::vector<int> Returned(const EditRequest* table, int nCount, uint32_t owner)
{
    std::vector<int> out;
    for (int i = 0; i < nCount; ++i) {
        const EditRequest& r = table[i];
        const int32_t state = std::atomic_ref<int32_t>(const_cast<int32_t&>(r.state)).load();
        const int32_t done = std::atomic_ref<int32_t>(const_cast<int32_t&>(r.done)).load();
        if (r.owner == owner && state != sharedstate::kRequestFree && state != sharedstate::kRequestPending &&
            done != 0 && (r.kind == 1 || (r.kind >= 3 && r.kind <= 5)))
            out.push_back(i);
    }
    return out;
}

int Claim(EditRequest* table, int nCount, uint32_t owner, int nKind, int nKey, const char* path, int32_t in,
          int32_t out)
{
    // Checked before the table is touched, so a refused path leaves no entry claimed.
    const size_t nLength = std::strlen(path);
    if (nLength >= sizeof table[0].file)
        return kPathTooLong;
    for (int i = 0; i < nCount; ++i) {
        EditRequest& r = table[i];
        // A failed exchange writes the state it found into expected, so it has to be set to free
        // anew for each entry.
        int32_t expected = sharedstate::kRequestFree;
        if (!std::atomic_ref<int32_t>(r.state).compare_exchange_strong(expected, sharedstate::kRequestPending))
            continue;
        r.owner = owner;
        r.kind = nKind;
        r.key = nKey;
        // Cleared in full so that no tail of an earlier, longer name remains and the copied path
        // ends in a zero.
        std::memset(r.file, 0, sizeof r.file);
        std::memcpy(r.file, path, nLength);
        r.in = in;
        r.out = out;
        // Clears the mark of the entry's previous use, which would make Returned list the new
        // request as soon as it is taken.
        std::atomic_ref<int32_t>(r.done).store(0);
        return i;
    }
    return kTableFull;
}

void Free(EditRequest* table, int nIndex)
{
    // The other fields keep their old values until the next Claim, so readers must test the state.
    // Claim's negative results must not be passed in.
    std::atomic_ref<int32_t>(table[nIndex].state).store(sharedstate::kRequestFree);
}

}  // namespace editrequests
