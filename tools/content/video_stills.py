"""Stills of the videos' first pictures, which the app shows while a clip's decoder is still opening.

A still holds the first decoded picture exactly as the app's decoder hands it over: planar YUV 4:2:0
(Y, then U, then V, each plane's rows packed with no padding, chroma rounded up to whole samples),
so the app draws it through the same conversion as every later picture and no colour moves when the
decoded pictures take over. Layout, little-endian:

    8 bytes  b"TVSTILL2"
    u32      width in pixels
    u32      height in pixels
    u64      byte size of the video file it was taken from
    u64      fingerprint of that file (see fingerprint()): a replaced video makes the still stale
    rest     one zstd frame of the planes, stating their size, with its checksum (zstd unpacks a
             720p picture three times faster than zlib)
"""
import json
import os
import struct
import subprocess

MAGIC = b"TVSTILL2"
HEADER = struct.Struct("<8sIIQQ")
FINGERPRINT_SPAN = 64 * 1024
# Stills live in a tree of their own: the video folders must hold only videos (folder loads, checks).
ROOT = "Stills"


def still_rel(video_rel):
    """Where the still of a video's resource path lies: Stills/<path without extension>.still."""
    return "%s/%s.still" % (ROOT, os.path.splitext(video_rel)[0])


def fingerprint(path):
    """64-bit FNV-1a, over little-endian 8-byte words, of the file's first and last 64 KiB (no byte
    twice), zero-padded to whole words: where a WebM keeps its header and its cues (every key frame),
    so a re-encoded video differs there even at the same byte size."""
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        head = min(size, FINGERPRINT_SPAN)
        tail = min(size - head, FINGERPRINT_SPAN)
        sample = f.read(head)
        f.seek(size - tail)
        sample += f.read(tail)
    sample += b"\0" * (-len(sample) % 8)
    h = 0xcbf29ce484222325
    for (word,) in struct.iter_unpack("<Q", sample):
        h = ((h ^ word) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def planes_size(width, height):
    cw, ch = (width + 1) // 2, (height + 1) // 2
    return width * height + 2 * cw * ch


def first_picture(path):
    """(width, height, planes) of the first decoded picture, in the decoder's own order."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height,pix_fmt", "-of", "json", path],
                           check=True, capture_output=True, text=True)
    stream = json.loads(probe.stdout)["streams"][0]
    width, height = int(stream["width"]), int(stream["height"])
    if stream["pix_fmt"] not in ("yuv420p", "yuvj420p"):
        # The app converts other layouts with its own scaler settings; a still made here could
        # differ from its pictures, so such a clip opens without one.
        raise ValueError("%s is %s, not yuv420p: no still is made for it" % (path, stream["pix_fmt"]))
    # passthrough: the first picture the decoder gives, never one duplicated or dropped for a frame rate
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-frames:v", "1", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"],
                         check=True, capture_output=True).stdout
    if len(raw) != planes_size(width, height):
        raise ValueError("%s: the first picture has %d bytes, %dx%d needs %d"
                         % (path, len(raw), width, height, planes_size(width, height)))
    return width, height, raw


def encode(width, height, video_bytes, video_print, planes):
    # Level 15: near the smallest zstd makes, at a fifth of the time of its highest levels. The
    # stream size goes into the frame, so the app checks it against the header before unpacking.
    packed = subprocess.run(["zstd", "-15", "-q", "-c", "--check", "--stream-size=%d" % len(planes)], input=planes,
                            check=True, capture_output=True).stdout
    return HEADER.pack(MAGIC, width, height, video_bytes, video_print) + packed


def still_job(out, video, rel):
    src = os.path.join(out, video)
    width, height, planes = first_picture(src)
    path = os.path.join(out, rel)
    with open(path + ".tmp", "wb") as f:
        f.write(encode(width, height, os.path.getsize(src), fingerprint(src), planes))
    os.replace(path + ".tmp", path)
