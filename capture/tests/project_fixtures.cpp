/*
 * Builds project files field by field in memory and feeds them to the reader under test.
 * SmartPlaybackData and Project259 write each field by hand, while Project517 takes its last
 * section from CMltAvi itself. RecordingSink reads that section back with the same two calls in
 * the same order.
 */
#include "project_fixtures.h"

#include <MltAvi.h>

namespace projecttest {

void RecordingSink::SerializeEffects(CArchive& ar)
{
    // The timeline is only a throwaway target that moves the archive forward. If either call
    // throws, effectsRead stays false and no "effects" note is made.
    CMltAvi timeline;
    timeline.SerializeTransitions(ar);
    timeline.SerializeTitles(ar);
    effectsRead = true;
    Note("effects");
}

Bytes SmartPlaybackData()
{
    Writer w;
    w.Dword(256).Dword(0).Dword(2);
    w.Name("C:\\Temp\\a.avi").Dword(10).Dword(59).Levels(100, 100);
    w.Name("C:\\Temp\\b.avi").Dword(0).Dword(24).Levels(100, 100);
    w.Dword(0);                                                   // Insert AV
    w.Dword(1).Name("C:\\Temp\\m.wav").Dword(0).Dword(99).Dword(5).Levels(100, 100);  // Ex Audio 1
    w.Dword(0);                                                   // Ex Audio 2
    w.Dword(0x11111111).Dword(0x22222222).Dword(0x33333333);      // not read
    return w.bytes;
}

Bytes Project259()
{
    Writer w;
    w.Dword(259).Dword(3).Dword(3).Dword(32016);
    // Levels writes the point count first: here 1, then 80 and 90, then frame 3 with level 50.
    w.Name("C:\\gone.avi").Dword(0).Dword(9).Levels(80, 90, {{3, 50}});
    w.Name("C:\\b.avi").Dword(5).Dword(30).Levels(70, 60, {{7, 40}, {9, 45}});
    w.Name("C:\\pic.JPG").Dword(0).Dword(49).Name("C:\\pic.dvs").Levels(100, 100);
    w.Dword(1).Name("C:\\i.bmp").Dword(0).Dword(24).Dword(40).Name("C:\\i.dvs").Levels(100, 100, {{1, 10}});
    w.Dword(1).Name("C:\\m.wav").Dword(0).Dword(99).Dword(5).Levels(90, 80, {{2, 20}});
    w.Dword(1).Name("C:\\n.wav").Dword(1).Dword(9).Dword(6).Levels(60, 50);
    return w.bytes;
}

Bytes Project517()
{
    Writer w;
    w.Dword(517).Dword(0).Dword(1).Dword(48000).Dword(1);
    w.Name("C:\\b.avi").Dword(0).Dword(9).Levels(100, 100);
    w.Dword(0).Dword(0).Dword(0);
    // The effects section as the engine writes it.
    CMemFile mem;
    {
        // The archive buffers its output, so it must be closed before the length of mem is taken
        // below.
        CArchive ar(&mem, CArchive::store);
        CMltAvi timeline;
        timeline.SerializeTransitions(ar);
        timeline.SerializeTitles(ar);
        ar.Close();
    }
    const UINT n = static_cast<UINT>(mem.GetLength());
    Bytes effects(n);
    mem.SeekToBegin();
    mem.Read(effects.data(), n);
    w.Raw(effects);
    return w.bytes;
}

ProjectResult Read(const Bytes& bytes, CProjectSink& sink)
{
    // CMemFile wants a writable buffer and doesn't take ownership of it, so the copy must outlive
    // the file.
    Bytes copy = bytes;
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    return ReadProjectFile(file, sink, nullptr);
}

}  // namespace projecttest
