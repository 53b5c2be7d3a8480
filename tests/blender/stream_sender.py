#!/usr/bin/env python3
"""Sends the two actors' frames of one layout to 127.0.0.1:<port> at 100 frames a second each, as
the program streams live, for the given seconds. A frame's number is the hundredths of a second
since <t0> (time.time()), so a receiver can tell from a number how old that frame is. Only JSON
frames are renumbered.

    stream_sender.py <file of datagrams> <port> <t0> <seconds>
"""

import re
import socket
import struct
import sys
import time


def datagrams(path):
    with open(path, "rb") as f:
        data = f.read()
    out, i = [], 0
    while i < len(data):
        (n,) = struct.unpack_from("<I", data, i)
        out.append(data[i + 4:i + 4 + n])
        i += 4 + n
    return out


def main():
    path, port, t0, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    frames = datagrams(path)
    pairs = [frames[i:i + 2] for i in range(0, len(frames) - 1, 2)]  # both actors' frame i
    pattern = re.compile(rb'"FrameNumber":-?\d+')
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    end = time.time() + seconds
    number = -1
    while True:
        now = time.time()
        if now >= end:
            break
        due = int((now - t0) * 100)
        if due > number:
            number = due
            for datagram in pairs[number % len(pairs)]:
                sender.sendto(pattern.sub(b'"FrameNumber":%d' % number, datagram), ("127.0.0.1", port))
        time.sleep(max(0.0, (number + 1) / 100.0 + t0 - time.time()))


if __name__ == "__main__":
    main()
