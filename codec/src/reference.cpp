// Reference frames: a frame of a reference AVI is a record that names the file of the real frame
// and where its chunk stands; the frame is read from there into the instance's buffer.
#include "codec.h"

#include <cstring>

namespace kvtxcodc {

namespace {

constexpr size_t kRecordHead = 16;
constexpr size_t kMaxPath = 260;

// The record's path: NUL-terminated within the record and shorter than 260 characters.
bool RecordPath(const uint8_t* record, size_t size, std::string& path)
{
    if (size < kRecordHead + 1)
        return false;
    size_t room = size - kRecordHead;
    if (room > kMaxPath)
        room = kMaxPath;
    const char* name = reinterpret_cast<const char*>(record + kRecordHead);
    const void* end = std::memchr(name, 0, room);
    if (!end)
        return false;
    path.assign(name, static_cast<const char*>(end));
    return !path.empty();
}

// A record names a file of the user's; device and raw namespace paths ("\\.\KvtxKrnl") are not
// files and are never opened from a record.
bool IsPlainFilePath(const std::string& path)
{
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0 || path.rfind("//./", 0) == 0 ||
        path.rfind("//?/", 0) == 0)
        return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

HANDLE OpenForReading(const std::string& path)
{
    if (!IsPlainFilePath(path))
        return INVALID_HANDLE_VALUE;
    // Not inheritable: a child process of the player has no business with it.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

bool IsReferenceRecord(const void* data)
{
    return std::memcmp(data, "REF ", kReferenceTagBytes) == 0;
}

void CloseReferenceFile(Instance& inst)
{
    if (inst.referenceFile != INVALID_HANDLE_VALUE)
        CloseHandle(inst.referenceFile);
    inst.referenceFile = INVALID_HANDLE_VALUE;
    inst.referencePath.clear();
}

const uint8_t* ReadReferenceFrame(Instance& inst, const uint8_t* record, size_t size)
{
    if (inst.referenceFrame.empty())
        return nullptr;
    // A record is at most its head and a 260-character path; a caller that gives no size gets
    // that much scanned.
    if (size == 0)
        size = kRecordHead + kMaxPath;
    std::string path;
    if (!RecordPath(record, size, path))
        return nullptr;
    if (inst.referenceFile == INVALID_HANDLE_VALUE || path != inst.referencePath) {
        CloseReferenceFile(inst);
        inst.referenceFile = OpenForReading(path);
        if (inst.referenceFile == INVALID_HANDLE_VALUE)
            return nullptr;
        inst.referencePath = path;
    }
    DWORD offset;
    std::memcpy(&offset, record + 4, 4);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset) + 4;
    DWORD chunkSize = 0;
    DWORD got = 0;
    if (!SetFilePointerEx(inst.referenceFile, at, nullptr, FILE_BEGIN) ||
        !ReadFile(inst.referenceFile, &chunkSize, 4, &got, nullptr) || got != 4)
        return nullptr;
    // The frame must be of this process's standard: another size is not a frame to play here.
    if (chunkSize != TheModule().frameBytes)
        return nullptr;
    if (!ReadFile(inst.referenceFile, inst.referenceFrame.data(), chunkSize, &got, nullptr) || got != chunkSize)
        return nullptr;
    return inst.referenceFrame.data();
}

}  // namespace kvtxcodc
