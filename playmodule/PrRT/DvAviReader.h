// DvAviReader: the play module's reader of timeline clips. It walks the RIFF structure of one DV
// AVI file once (AVI 1.0 index, OpenDML super and standard indexes, "AVIX" extensions), checks
// that the board can play it, resolves the frames of reference AVIs into the files that hold
// them and then serves single DV frames by number. The cut list probes its first clip with one
// of the probe kinds; the clip objects read with the clip kinds.
#pragma once

#include "OverlappedFile.h"

#include <cstdint>
#include <vector>

class DvAviReader;

class DvAviStream {
public:
    enum { typeVideo = 0, typeAudio = 1 };
    explicit DvAviStream(DvAviReader* pOwner) : m_pOwner(pOwner) {}
    virtual ~DvAviStream() = default;
    virtual int StreamType() const = 0;

    DvAviReader* m_pOwner;
    std::vector<BYTE> m_Header;       // the strh chunk with its 8-byte header
    std::vector<ULONGLONG> m_Index;   // file position of each chunk's 8-byte header
    BOOL m_bSuperIndexed = FALSE;     // an indx chunk was read: idx1 entries are ignored
};

class DvAviVideoStream : public DvAviStream {
public:
    using DvAviStream::DvAviStream;
    ~DvAviVideoStream() override;
    int StreamType() const override { return typeVideo; }

    // Format types by picture size.
    enum { formatUnknown = 0, format720x480 = 2, format856x480 = 3, format720x486 = 4, format720x576 = 8, format1024x576 = 9 };

    std::vector<OverlappedFile*> m_Files;       // per index entry: the file holding the frame (not owned)
    std::vector<OverlappedFile*> m_RefFiles;    // files opened for reference frames (owned)
    std::vector<BYTE> m_Format;                 // the strf data (a BITMAPINFOHEADER)
    int m_nFormatType = formatUnknown;
};

class DvAviAudioStream : public DvAviStream {
public:
    using DvAviStream::DvAviStream;
    int StreamType() const override { return typeAudio; }

    std::vector<BYTE> m_Format;  // the strf data (a WAVEFORMATEX)
};

class DvAviReader {
public:
    enum { openParse = 1 };
    // A reference record ("REF " chunk data) is at most this long.
    enum { maxRefRecord = 276 };

    explicit DvAviReader(void* pOwner = nullptr);
    virtual ~DvAviReader();
    DvAviReader(const DvAviReader&) = delete;
    DvAviReader& operator=(const DvAviReader&) = delete;

    // Opens and parses the file; bit 0 of nMode must be set. FALSE (and the reader closed) when
    // the file cannot be opened, is no DV AVI this reader accepts, or a referenced file is
    // missing.
    BOOL Open(LPCSTR pszPath, int nMode);
    BOOL Close();
    // Closes the main file's handle, keeping its position and the tables; Resume reopens it.
    void Suspend();
    void Resume();
    BOOL IsSuspended() const { return m_pFile && !m_pFile->IsOpen(); }

    LONG FrameCount() const;
    DWORD AudioRate() const;
    // With a null buffer: the size stored in the frame's chunk header (-1 when it cannot be
    // read or the frame does not exist). With a buffer: up to nSize bytes of the frame's data,
    // the count read (0 for a frame that does not exist).
    int ReadFrame(LONG nFrame, int nSize, void* pBuffer);

    // The video compression code (-1 until a video format was read) and the main header with its
    // chunk header (empty until read), as the cut list reads them.
    DWORD GetVideoCompression() const { return m_fccVideo; }
    const std::vector<BYTE>& GetMainHeader() const { return m_MainHeader; }
    LPCSTR GetPath() const { return m_pszPath; }
    BOOL IsReferenceAvi() const { return m_bReference; }
    DvAviVideoStream* GetVideoStream() const { return m_pVideo; }
    DvAviAudioStream* GetAudioStream() const { return m_pAudio; }

    int m_nRefCount = 0;  // kept by the reader map
    void* m_pOwner;

protected:
    // The format checks, in this order during the parse; FALSE fails it. The main and stream
    // headers come with their 8-byte chunk header, the formats without.
    virtual BOOL CheckMainHeader(const BYTE* pChunk, DWORD nBytes);
    virtual BOOL CheckStreamHeader(const BYTE* pChunk, DWORD nBytes);
    virtual BOOL CheckVideoFormat(const BYTE* pFormat, DWORD nBytes);
    virtual BOOL CheckAudioFormat(const BYTE* pFormat, DWORD nBytes);
    virtual BOOL CheckComplete();

    // Pieces of the checks that the reader kinds combine.
    static BOOL StreamCountFits(const BYTE* pChunk);
    static BOOL HandlerIsDv(DWORD fccHandler);
    static BOOL CompressionIsDv(DWORD fccCompression);
    static BOOL SizeIsNtsc(LONG nWidth, LONG nHeight);
    static BOOL SizeIsPal(LONG nWidth, LONG nHeight);
    static BOOL FormatIsDv24(const BYTE* pFormat);
    // The video stream's index is whole and every frame has its file.
    BOOL FramesComplete() const;
    // 29.97 or 25 frames a second by the video stream header.
    BOOL RateIsNtsc() const;
    BOOL RateIsPal() const;
    // The first video stream so far (the parse is still adding streams).
    DvAviVideoStream* FirstVideoStream() const;

private:
    BOOL Parse();
    BOOL Walk(ULONGLONG nLimit, DWORD fccStreamType, int nDepth);
    BOOL ReadIdx1(DWORD nSize);
    BOOL ReadSuperIndex(DWORD nSize);
    BOOL ReadRefList(DWORD nSize, size_t& nCounter);
    BOOL ResolveReferences();
    DvAviStream* StreamByCode(DWORD fccChunk) const;
    // Adds one index entry to a stream; FALSE when the stream would hold more entries than the
    // file could describe.
    BOOL AddEntry(DvAviStream* pStream, ULONGLONG nPosition, BOOL bReference);
    // Exactly nCount bytes at the position of the main file.
    BOOL ReadAt(ULONGLONG nPosition, void* pBuffer, DWORD nCount);
    static BOOL ReadFileAt(OverlappedFile* pFile, ULONGLONG nPosition, void* pBuffer, DWORD nCount);
    // A file that a reference AVI names, opened once.
    OverlappedFile* OpenReferencedFile(LPCSTR pszPath);
    void FreeStreams();

    OverlappedFile* m_pFile = nullptr;
    LPSTR m_pszPath = nullptr;
    DWORD m_fccVideo = DWORD(-1);
    BOOL m_bReference = FALSE;
    BOOL m_bRefListRead = FALSE;
    ULONGLONG m_nMoviPos = 0;
    LONGLONG m_nSavedPos = 0;
    std::vector<DvAviStream*> m_Streams;
    std::vector<BYTE> m_MainHeader;
    DvAviVideoStream* m_pVideo = nullptr;
    DvAviAudioStream* m_pAudio = nullptr;
    // Parse state.
    ULONGLONG m_nFileSize = 0;
    ULONGLONG m_nPos = 0;
};

// The kinds the play module makes: the probe kinds for the cut list's first clip and the clip
// kinds for the clip objects, each for the board's television standard. A probe takes any
// 24-bit picture of the standard's sizes at its frame rate; a clip also wants a DV handler and
// compression.
class DvAviProbeReader : public DvAviReader {
public:
    explicit DvAviProbeReader(BOOL bPal, void* pOwner = nullptr) : DvAviReader(pOwner), m_bPal(bPal) {}
    BOOL IsPal() const { return m_bPal; }

protected:
    BOOL CheckMainHeader(const BYTE* pChunk, DWORD nBytes) override;
    BOOL CheckStreamHeader(const BYTE* pChunk, DWORD nBytes) override;
    BOOL CheckVideoFormat(const BYTE* pFormat, DWORD nBytes) override;
    BOOL CheckAudioFormat(const BYTE* pFormat, DWORD nBytes) override;
    BOOL CheckComplete() override;
    BOOL SizeFits(LONG nWidth, LONG nHeight) const { return m_bPal ? SizeIsPal(nWidth, nHeight) : SizeIsNtsc(nWidth, nHeight); }

private:
    BOOL m_bPal;
};

class DvAviClipReader : public DvAviProbeReader {
public:
    using DvAviProbeReader::DvAviProbeReader;

protected:
    BOOL CheckStreamHeader(const BYTE* pChunk, DWORD nBytes) override;
    BOOL CheckVideoFormat(const BYTE* pFormat, DWORD nBytes) override;
};

class DvAviProbeReaderNTSC : public DvAviProbeReader {
public:
    explicit DvAviProbeReaderNTSC(void* pOwner = nullptr) : DvAviProbeReader(FALSE, pOwner) {}
};
class DvAviProbeReaderPAL : public DvAviProbeReader {
public:
    explicit DvAviProbeReaderPAL(void* pOwner = nullptr) : DvAviProbeReader(TRUE, pOwner) {}
};
class DvAviClipReaderNTSC : public DvAviClipReader {
public:
    explicit DvAviClipReaderNTSC(void* pOwner = nullptr) : DvAviClipReader(FALSE, pOwner) {}
};
class DvAviClipReaderPAL : public DvAviClipReader {
public:
    explicit DvAviClipReaderPAL(void* pOwner = nullptr) : DvAviClipReader(TRUE, pOwner) {}
};
