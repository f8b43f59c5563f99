"""Stills of the videos' first pictures, which the app shows while a clip's decoder is still opening.

A still holds the first decoded picture exactly as the app's decoder hands it over: planar YUV 4:2:0
(Y, then U, then V, each plane's rows packed with no padding, chroma rounded up to whole samples),
so the app draws it through the same conversion as every later picture and no colour moves when the
decoded pictures take over. Layout, little-endian:

    8 bytes  b"TVSTILL1"
    u32      width in pixels
    u32      height in pixels
    u64      byte size of the video file it was taken from (a replaced video makes it stale)
    rest     one zstd frame of the planes, with its checksum (zstd unpacks a 720p picture three times
             faster than zlib)
"""
import json
import os
import struct
import subprocess

MAGIC = b"TVSTILL1"
HEADER = struct.Struct("<8sIIQ")
# Stills live in a tree of their own: the video folders must hold only videos (folder loads, checks).
ROOT = "Stills"


def still_rel(video_rel):
    """Where the still of a video's resource path lies: Stills/<path without extension>.still."""
    return "%s/%s.still" % (ROOT, os.path.splitext(video_rel)[0])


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


def encode(width, height, video_bytes, planes):
    # Level 15: near the smallest zstd makes, at a fifth of the time of its highest levels.
    packed = subprocess.run(["zstd", "-15", "-q", "-c", "--check"], input=planes, check=True,
                            capture_output=True).stdout
    return HEADER.pack(MAGIC, width, height, video_bytes) + packed


def still_job(out, video, rel):
    src = os.path.join(out, video)
    width, height, planes = first_picture(src)
    path = os.path.join(out, rel)
    with open(path + ".tmp", "wb") as f:
        f.write(encode(width, height, os.path.getsize(src), planes))
    os.replace(path + ".tmp", path)
