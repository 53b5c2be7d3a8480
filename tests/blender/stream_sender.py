#!/usr/bin/env python3
"""Sends the two actors' frames of one layout to 127.0.0.1:<port> at 100 frames a second each, as
the program streams live, for the given seconds (frames due while the sender was not scheduled
are sent at once, as the program's send queue does). A frame's number is the hundredths of a second
since <t0> (time.time()), so a receiver can tell from a number how old that frame is. Only JSON
frames are renumbered.

    stream_sender.py <file of datagrams> <port> <t0> <seconds>
"""

import os
import re
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from addon_checks import read_datagrams  # noqa: E402


def main():
    path, port, t0, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    frames = read_datagrams(path)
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
        # Frames due while this process was not scheduled go out at once, as the program's queue
        # sends them.
        for number in range(max(number + 1, due - 100), due + 1):
            for datagram in pairs[number % len(pairs)]:
                sender.sendto(pattern.sub(b'"FrameNumber":%d' % number, datagram), ("127.0.0.1", port))
        number = max(number, due)
        time.sleep(max(0.0, (number + 1) / 100.0 + t0 - time.time()))


if __name__ == "__main__":
    main()
