#!/usr/bin/env python3
"""Writes the seed inputs of the avi and refavi fuzz targets into corpus/avi and corpus/refavi.

The AVI seeds are heads of real files with their frames shortened to 288 bytes (index sizes
follow), so that every seed is small: files FFmpeg writes (PAL and NTSC, video only and with
PCM) and files in our own capture layout (plain, with repeats, reference records). The refavi
seeds are reference AVIs whose records and source lists point at the two sources the target
writes beside them: C:\\fuzz\\src.avi (two frames, chunk headers at 2048 and 2048 + 144008) and
the spill file C:\\fuzz\\ref.000 (two frames).
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(cid, data, pad=True):
    out = cid + struct.pack('<I', len(data)) + data
    if pad and len(data) & 1:
        out += b'\0'
    return out


def lst(kind, body):
    return b'LIST' + struct.pack('<I', len(body) + 4) + kind + body


def walk(data, start, end):
    p = start
    while p + 8 <= end:
        cid = data[p:p + 4]
        size = struct.unpack('<I', data[p + 4:p + 8])[0]
        yield p, cid, size
        p += 8 + size + (size & 1)


def shorten(data, keep=288):
    """The file with every chunk of its movi list cut to keep bytes and the index made to fit."""
    riff_end = 8 + struct.unpack('<I', data[4:8])[0]
    out = bytearray(data[:12])
    movi_type = None
    for p, cid, size in walk(data, 12, riff_end):
        if cid == b'LIST' and data[p + 8:p + 12] == b'movi':
            body = bytearray()
            moved = {}
            new_type = len(out) + 8
            for q, c, s in walk(data, p + 12, p + 8 + size):
                moved[q] = new_type + 4 + len(body)
                body += chunk(c, data[q + 8:q + 8 + min(s, keep)])
            movi_type = (p + 8, new_type, moved)
            out += lst(b'movi', bytes(body))
        elif cid == b'idx1':
            old_type, new_type, moved = movi_type
            entries = bytearray()
            first = struct.unpack('<I', data[p + 16:p + 20])[0] if size >= 16 else 0
            relative = first < old_type
            for e in range(p + 8, p + 8 + size - 15, 16):
                c, flags, off, s = struct.unpack('<4sIII', data[e:e + 16])
                at = off + old_type if relative else off
                new = moved.get(at, at)
                entries += struct.pack('<4sIII', c, flags, new - new_type if relative else new, min(s, keep))
            out += chunk(b'idx1', bytes(entries))
        else:
            out += data[p:p + 8 + size + (size & 1)]
    struct.pack_into('<I', out, 4, len(out) - 8)
    return bytes(out)


def own_avi(frames, streams=1, flags=0x10010, width=720, extra_after_index=b''):
    """Our capture layout: avih, one video stream list, optionally the audio one, then movi."""
    avih = struct.pack('<10I', 40000, 0, 0, flags, sum(1 for f in frames if f[0][2:3] == b'd'), 0, streams,
                       144000, width, 576) + b'\0' * 16
    strh = b'vids' + b'MZDV' + b'\0' * 56
    strf = struct.pack('<IiiHH4sI', 40, width, 576, 1, 24, b'MZDV', 144000) + b'\0' * 16
    hdrl = chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf))
    if streams == 2:
        astrh = b'auds' + b'\0' * 28 + struct.pack('<I', 1920) + b'\0' * 28
        wave = struct.pack('<HHIIHHH', 1, 2, 48000, 192000, 4, 16, 0)
        hdrl += lst(b'strl', chunk(b'strh', astrh) + chunk(b'strf', wave))
    head = b'RIFF\0\0\0\0AVI ' + lst(b'hdrl', hdrl)
    movi_at = len(head)
    body = bytearray()
    index = bytearray()
    for cid, data, indexed_size in frames:
        at = movi_at + 12 + len(body)
        body += chunk(cid, data)
        index += struct.pack('<4sIII', cid, 0x10, at, len(data) if indexed_size is None else indexed_size)
    out = head + lst(b'movi', bytes(body)) + chunk(b'idx1', bytes(index)) + extra_after_index
    out = bytearray(out)
    struct.pack_into('<I', out, 4, len(out) - 8)
    return bytes(out)


def ref_record(offset, frame, name):
    n = name.encode()
    rec = b'REF ' + struct.pack('<III', offset, frame, len(n)) + n + b'\0'
    return rec.ljust((len(n) + 20) & ~3, b'\0')


def refi(name, offsets):
    n = name.encode() + b'\0'
    n = n.ljust((len(name) + 4) & ~3, b'\0')
    return chunk(b'JUNK', b'REFI' + struct.pack('<I', len(n)) + n + struct.pack('<I', len(offsets)) +
                 b''.join(struct.pack('<I', o) for o in offsets))


def ffmpeg_heads(tmp):
    runs = {
        'ffmpeg_pal_video': ['-f', 'lavfi', '-i', 'testsrc=size=720x576:rate=25', '-frames:v', '3', '-pix_fmt', 'yuv420p'],
        'ffmpeg_pal_48k': ['-f', 'lavfi', '-i', 'testsrc=size=720x576:rate=25', '-f', 'lavfi', '-t', '0.12', '-i',
                           'sine=sample_rate=48000', '-frames:v', '3', '-pix_fmt', 'yuv420p', '-c:a', 'pcm_s16le', '-ac', '2'],
        'ffmpeg_ntsc_32k': ['-f', 'lavfi', '-i', 'testsrc=size=720x480:rate=30000/1001', '-f', 'lavfi', '-t', '0.1',
                            '-i', 'sine=sample_rate=32000', '-frames:v', '3', '-pix_fmt', 'yuv411p', '-c:a', 'pcm_s16le',
                            '-ac', '2'],
    }
    out = {}
    for name, args in runs.items():
        path = os.path.join(tmp, name + '.avi')
        subprocess.run(['ffmpeg', '-v', 'error', '-y'] + args + ['-c:v', 'dvvideo', path], check=True)
        out[name] = shorten(open(path, 'rb').read())
    return out


def main():
    avi = os.path.join(HERE, 'corpus', 'avi')
    refavi = os.path.join(HERE, 'corpus', 'refavi')
    os.makedirs(avi, exist_ok=True)
    os.makedirs(refavi, exist_ok=True)
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        seeds.update(ffmpeg_heads(tmp))
    # Frames of 277 bytes or more are frames to the reader (shorter ones are reference records).
    short = [(b'00db', bytes([i]) * 288, None) for i in range(3)]
    seeds['own_video'] = own_avi(short)
    seeds['own_audio'] = own_avi(short[:2] + [(b'01wb', b'\0' * 16, None)], streams=2)
    seeds['own_repeats'] = own_avi([short[0], (b'00db', b'', None), (b'00db', b'', None), short[1]])
    seeds['own_wide'] = own_avi(short, width=1024)
    seeds['own_sizes_lie'] = own_avi([(b'00db', b'x' * 288, 144000), short[1]])
    seeds['own_ref_records'] = own_avi([(b'00db', ref_record(0, 0, 'C:\\fuzz\\ref.000'), None)] * 2)
    for name, data in seeds.items():
        open(os.path.join(avi, name), 'wb').write(data)

    src = 'C:\\fuzz\\src.avi'
    spill = 'C:\\fuzz\\ref.000'
    refs = {
        'records_src': own_avi([(b'00db', ref_record(2048, 0, src), None), (b'00db', ref_record(2048 + 144008, 1, src), None)],
                               flags=0x10),
        'records_mixed': own_avi([(b'00db', ref_record(2048, 0, src), None), short[0],
                                  (b'00db', ref_record(0, 0, spill), None)], flags=0x10),
        'spill_fast_path': own_avi([(b'00db', ref_record(0, 0, spill), None), (b'00db', b'j' * 36, None)]),
        'moved_spill': own_avi([(b'00db', ref_record(0, 0, 'C:\\elsewhere\\ref.000'), None)]),
        'source_lists': own_avi([(b'00db', ref_record(0, 0, 'C:\\gone'), None)] * 3,
                                extra_after_index=refi(src, [2048 + 144008, 2048]) + refi(spill, [144008])),
        'list_overrun': own_avi([(b'00db', ref_record(0, 0, 'C:\\gone'), None)], extra_after_index=refi(src, [2048, 2048])),
        'missing_source': own_avi([(b'00db', ref_record(0, 0, 'C:\\fuzz\\none.avi'), None)], flags=0x10),
    }
    for name, data in refs.items():
        open(os.path.join(refavi, name), 'wb').write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
