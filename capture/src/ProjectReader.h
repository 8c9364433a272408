// The reader of the editor's project files (and of the smart playback data, which has their
// form) as Zun Video plays them: field by field straight from the file into a timeline.
#pragma once

#include <afx.h>

class CDocument;

// Where the clips, levels and effects that the reader finds go (the timeline engine).
class CProjectSink {
public:
    virtual ~CProjectSink() = default;
    virtual void SetAudioRateCode(int nCode) = 0;
    virtual BOOL AddClip(const CString& strName, LONG nIn, LONG nOut) = 0;
    virtual BOOL AddStillClip(const CString& strName, LONG nLength, const CString& strStill) = 0;
    virtual void SetClipEdgeLevels(int nClip, int nStart, int nEnd) = 0;
    virtual void SetAudioLevelAtFrame(LONG nFrame, int nLevel) = 0;
    virtual BOOL AddInsClip(const CString& strName, LONG nIn, LONG nOut, LONG nPosition) = 0;
    virtual BOOL AddInsStillClip(const CString& strName, LONG nLength, LONG nPosition, const CString& strStill) = 0;
    virtual void SetInsClipEdgeLevels(int nClip, int nStart, int nEnd) = 0;
    virtual void SetInsAudioLevelAtFrame(LONG nFrame, int nLevel) = 0;
    virtual BOOL AddExClip(int nTrack, const CString& strName, LONG nIn, LONG nOut, LONG nPosition) = 0;
    virtual void SetExClipEdgeLevels(int nTrack, int nClip, int nStart, int nEnd) = 0;
    virtual void SetExAudioLevelAtFrame(int nTrack, LONG nFrame, int nLevel) = 0;
    // The effects archive: transitions, then titles.
    virtual void SerializeEffects(CArchive& ar) = 0;
    // Whether a still frame file exists.
    virtual BOOL StillExists(const CString& strPath);
};

enum class ProjectResult {
    ok,
    versionError,   // "Version Erroe"
    frameNotExist,  // no main clips, a still frame file missing, or the file ends too early
};

// Reads the project at the file's current place. Counts and lengths are bounded by the bytes
// the file has left: a file that ends too early, or claims more than it holds, fails as a
// project without frames. Names take the archive's length prefixes (one byte below 255, else
// the longer forms). The effects archive of version 512 on names pDocument as its document.
ProjectResult ReadProjectFile(CFile& file, CProjectSink& sink, CDocument* pDocument);
