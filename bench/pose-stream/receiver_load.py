#!/usr/bin/env python3
"""Does the reference receiver keep up with two actors at 100 frames/s, all channels on?

Frames written by the real sender (test_stream_receiver with KINO_STREAM_SAMPLES=<folder>) are
sent over loopback UDP, two actors at 100 frames/s each, to the receiver command
(tools/pose-stream/kinovara_stream.py --jsonl), one layout after the other. Reported per layout:
frames sent and written, and the receiver's CPU time per second of wall time (1.0 = one core
busy, start-up included); then the decode-only cost per frame in this process.

    KINO_STREAM_SAMPLES=/tmp/stream-samples build-tests/tests/streamreceiver/test_stream_receiver \\
        --gtest_filter='*EveryRule*'
    python3 bench/pose-stream/receiver_load.py /tmp/stream-samples [--seconds 10]
"""

import argparse
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RECEIVER = os.path.join(HERE, "..", "..", "tools", "pose-stream", "kinovara_stream.py")
sys.path.insert(0, os.path.dirname(RECEIVER))
import kinovara_stream as ks  # noqa: E402

# The frame of each layout with every channel its rule can carry.
SAMPLES = {
    "json": "settings-user-bothrot-both-json",
    "1003": "dialog-kind3",
    "4003": "settings-user-bothrot-both-binary",
    "4003 text": "settings-user-bothrot-both-text",
    "template": "settings-template-0",
}


def frame_number_offset(data):
    """Where the frame number lies, to number the copies (None for JSON: rewritten as text)."""
    layout = ks.decode(data)["layout"]
    return {"1003": 3 + data[2] + 5, "4003": 72, "template": 5}.get(layout)


def numbered(data, offset, number, actor):
    if offset is None:
        text = data.decode("utf-8")
        start = text.index('"FrameNumber":') + len('"FrameNumber":')
        end = text.index(",", start)
        text = text[:start] + str(number) + text[end:]
        text = text.replace('"ActorName":"', '"ActorName":"%d' % actor, 1)
        return text.encode("utf-8")
    out = bytearray(data)
    struct.pack_into("<I", out, offset, number)
    suit_offset = offset - 5
    struct.pack_into("<I", out, suit_offset, 100 + actor)
    return bytes(out)


def run_layout(name, data, seconds, port):
    offset = frame_number_offset(data)
    copies = [[numbered(data, offset, n, a) for n in range(100)] for a in range(2)]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frames.jsonl")
        receiver = subprocess.Popen([sys.executable, RECEIVER, "--port", str(port), "--seconds", str(seconds + 3.0),
                                     "--jsonl", out], stdout=subprocess.DEVNULL)
        time.sleep(2.0)  # the receiver is bound and waiting
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        start = time.monotonic()
        sent = 0
        tick = 0
        while time.monotonic() - start < seconds:
            for a in range(2):
                sender.sendto(copies[a][tick % 100], ("127.0.0.1", port))
                sent += 1
            tick += 1
            next_tick = start + tick / 100.0
            pause = next_tick - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        _, status, usage = os.wait4(receiver.pid, 0)
        cpu = usage.ru_utime + usage.ru_stime
        with open(out, encoding="utf-8") as f:
            written = sum(1 for _ in f)
    return sent, written, cpu, seconds


def decode_cost(data, rounds=2000):
    import json
    start = time.process_time()
    for _ in range(rounds):
        json.dumps(ks.decode(data), separators=(",", ":"))
    return (time.process_time() - start) / rounds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("samples")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--port", type=int, default=5391)
    args = parser.parse_args()
    print("%-10s %7s %9s %9s %10s %14s" % ("layout", "bytes", "sent", "written", "CPU/s", "decode+json ms"))
    for name, case in SAMPLES.items():
        with open(os.path.join(args.samples, case + ".bin"), "rb") as f:
            data = f.read()
        sent, written, cpu, wall = run_layout(name, data, args.seconds, args.port)
        cost = decode_cost(data)
        print("%-10s %7d %9d %9d %10.3f %14.3f" % (name, len(data), sent, written, cpu / wall, cost * 1000.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
