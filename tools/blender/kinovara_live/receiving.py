# Receiving: the stream's decoder (the reference receiver kinovara_stream.py) and a thread that reads
# the socket off Blender's main thread. The main thread takes, at each timer run, the newest frame
# of every actor and, while recording, every frame that arrived, each with its arrival time.

import importlib
import importlib.util
import os
import select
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


class Arrivals:
    """What a timer run takes from the feed."""

    def __init__(self):
        self.newest = {}       # actor key -> (frame, arrival): arrived since the last take
        self.buffered = []     # [(actor key, frame, arrival)] in arrival order, while keeping
        self.datagrams = 0     # datagrams read since the last take (malformed ones included)
        self.errors = 0        # malformed datagrams since the start
        self.last_error = None
        self.last_arrival = None  # monotonic time of the last datagram, None before the first
        self.dropped = 0       # buffered frames dropped because the main thread did not take them


class Feed:
    """Receives the stream on address:port on a thread of its own. Frames cross to the main thread
    under a lock; the decoder's socket is used by the thread alone until close() has joined it."""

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

    def _run(self):
        receiver = self._receiver
        while not self._stop.is_set():
            try:
                ready, _, _ = select.select([receiver.fileno()], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            before = receiver.datagrams
            frames = receiver.poll(_MAX_DATAGRAMS_PER_READ)
            now = time.monotonic()
            keys = [self._module.actor_key(frame) for frame in frames]
            with self._lock:
                pending = self._pending
                pending.datagrams += receiver.datagrams - before
                pending.errors = receiver.errors
                pending.last_error = receiver.last_error
                pending.last_arrival = now
                for key, frame in zip(keys, frames):
                    if key not in self._order:
                        self._order.append(key)
                    pending.newest[key] = (frame, now)
                    if self._keep:
                        pending.buffered.append((key, frame, now))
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
            fresh.errors = taken.errors
            fresh.last_error = taken.last_error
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
