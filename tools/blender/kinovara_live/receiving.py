# Receiving: the stream's decoder (the reference receiver kinovara_stream.py) and a thread that reads
# the socket off Blender's main thread. The main thread takes, at each timer run, the newest frame
# of every actor and, while recording, every frame that arrived, each with its arrival time.

import importlib
import importlib.util
import json
import os
import re
import select
import struct
import sys
import threading
import time

MODULE = "kinovara_stream"
_MODULE_FILE = MODULE + ".py"

# Datagrams one read of the thread takes at most before it hands them over.
_MAX_DATAGRAMS_PER_READ = 1000
# Frames kept for recording between two timer runs at most (a minute of two actors at 100 Hz); the
# oldest go first and are counted.
_MAX_BUFFERED = 12000


class DecoderMissing(RuntimeError):
    """kinovara_stream.py was found nowhere."""


_decoder = None


def _folders(extra):
    here = os.path.dirname(os.path.abspath(__file__))
    folders = [here]
    folders.extend(f for f in extra if f)
    # Run from the sources (tools/blender/kinovara_live): the receiver in tools/pose-stream.
    folders.append(os.path.normpath(os.path.join(here, "..", "..", "pose-stream")))
    return folders


def decoder(extra_folders=()):
    """The kinovara_stream module (loaded once): inside this package (where the add-on's zip puts
    it), in the given folders, beside the sources, or on sys.path. Raises DecoderMissing."""
    global _decoder
    if _decoder is not None:
        return _decoder
    for folder in _folders(extra_folders):
        path = os.path.join(folder, _MODULE_FILE)
        if os.path.isfile(path):
            spec = importlib.util.spec_from_file_location(MODULE, path)
            module = importlib.util.module_from_spec(spec)
            sys.modules[MODULE] = module
            try:
                spec.loader.exec_module(module)
            except Exception:
                del sys.modules[MODULE]
                raise
            _decoder = module
            return module
    try:
        _decoder = importlib.import_module(MODULE)
    except ImportError:
        raise DecoderMissing(
            "%s not found: install the add-on from its zip (it holds the receiver), or set the "
            "receiver's folder in the add-on's preferences (this add-on is in %s)"
            % (_MODULE_FILE, os.path.dirname(os.path.abspath(__file__)))) from None
    return _decoder


def forget_decoder():
    global _decoder
    _decoder = None


_JSON_NAME = re.compile(rb'"ActorName":"((?:[^"\\]|\\.)*)"')
_JSON_SERIAL = re.compile(rb'"SN":"([0-9A-Fa-f]{1,8})"')
_JSON_NUMBER = re.compile(rb'"FrameNumber":(-?[0-9]{1,10})[,}]')
_U32 = struct.Struct("<I")


def peek(data):
    """(actor key, frame number) of a datagram read from its header alone, without decoding the
    body; None when the header does not tell (the datagram is then decoded whole)."""
    try:
        if data[:1] == b"{":
            head = data[:512]
            name, serial, number = _JSON_NAME.search(head), _JSON_SERIAL.search(head), _JSON_NUMBER.search(head)
            if not (name and serial and number):
                return None
            actor = json.loads(b'"' + name.group(1) + b'"')
            return (actor, int(serial.group(1), 16) >> 8), int(number.group(1)) & 0xFFFFFFFF
        if len(data) < 128:
            return None
        if data[:2] == b"\xeb\x03" and data[2] <= 63:
            base = 3 + data[2]
            actor = data[3:base].decode("utf-8")
        elif data[:2] == b"\xa3\x0f" and data[2] == 64:
            base = 67
            actor = data[3:67].split(b"\0", 1)[0].decode("utf-8")
        else:
            base = 0
            actor = ""
        return (actor, _U32.unpack_from(data, base)[0]), _U32.unpack_from(data, base + 5)[0]
    except (ValueError, UnicodeDecodeError, struct.error):
        return None


class Arrivals:
    """What a timer run takes from the feed. A frame is the datagram itself (bytes; frame_of()
    decodes it) or, for one whose header said nothing, its decoded frame."""

    def __init__(self):
        self.newest = {}       # actor key -> (frame, arrival): arrived since the last take
        self.buffered = []     # [(actor key, frame number, frame, arrival)] in arrival order, while keeping
        self.datagrams = 0     # datagrams read since the last take (malformed ones included)
        self.errors = 0        # malformed datagrams since the last take
        self.last_error = None
        self.last_arrival = None  # monotonic time of the last datagram, None before the first
        self.dropped = 0       # buffered frames dropped because the main thread did not take them


class Feed:
    """Receives the stream on address:port on a thread of its own, which reads the socket as
    datagrams come and reads their headers; only the frames used are decoded, by frame_of().
    Frames cross to the main thread under a lock; the decoder's socket is used by the thread alone
    until close() has joined it."""

    def __init__(self, module, port, address):
        self._module = module
        self._receiver = module.Receiver(int(port), address, details=True)
        self.port = self._receiver.port
        self.address = address
        self._lock = threading.Lock()
        self._pending = Arrivals()
        self._order = []       # actor keys in the order of their first frame
        self._keep = False
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="kinovara-receiver", daemon=True)
        self._thread.start()

    def _identify(self, data):
        """(actor key, frame number, frame) of a datagram, None (and counted) when malformed."""
        seen = peek(data)
        if seen is not None:
            return seen[0], seen[1], data
        try:
            frame = self._module.decode_frame(data)
        except self._module.DecodeError as error:
            return error
        return self._module.actor_key(frame), int(frame["frame"]), frame

    def _run(self):
        receiver = self._receiver
        while not self._stop.is_set():
            try:
                ready, _, _ = select.select([receiver.fileno()], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            raw = receiver.read_datagrams(_MAX_DATAGRAMS_PER_READ)
            now = time.monotonic()
            seen = [self._identify(data) for data in raw]
            with self._lock:
                self._hand_over(len(raw), seen, now)

    def _hand_over(self, count, seen, now):
        pending = self._pending
        pending.datagrams += count
        pending.last_arrival = now
        for item in seen:
            if isinstance(item, Exception):
                pending.errors += 1
                pending.last_error = item
                continue
            key, number, frame = item
            if key not in self._order:
                self._order.append(key)
            pending.newest[key] = (frame, now)
            if self._keep:
                pending.buffered.append((key, number, frame, now))
        excess = len(pending.buffered) - _MAX_BUFFERED
        if excess > 0:
            del pending.buffered[:excess]
            pending.dropped += excess

    def keep(self, on):
        """Whether every frame is kept for the next take (recording), or only each actor's newest."""
        with self._lock:
            self._keep = bool(on)
            if not on:
                self._pending.buffered = []

    def take(self):
        """What arrived since the last take (an Arrivals)."""
        with self._lock:
            taken = self._pending
            fresh = Arrivals()
            fresh.last_arrival = taken.last_arrival
            self._pending = fresh
        return taken

    def actors(self):
        """Actor keys in the order their first frames arrived."""
        with self._lock:
            return list(self._order)

    def close(self):
        self._stop.set()
        self._thread.join()
        self._receiver.close()


def frame_of(module, item):
    """The decoded frame of what the feed handed over; raises the decoder's DecodeError."""
    return module.decode_frame(item) if isinstance(item, (bytes, bytearray)) else item
