"""A C3D reader written from the format's public description (Python standard library only).

Reads the header block, the parameter section (groups and parameters with their types and
dimensions) and the 3D point frames of integer or floating-point files in Intel byte order.
"""
import struct


class C3dError(Exception):
    pass


class C3d:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if len(self.data) < 512 or self.data[1] != 0x50:
            raise C3dError("not a C3D file (key byte)")
        first_param_block = self.data[0]
        (self.header_points, self.header_analog, self.first_frame, self.last_frame, self.max_gap,
         self.header_scale, self.header_data_start, self.header_analog_per_frame,
         self.header_rate) = struct.unpack_from("<HHHHHfHHf", self.data, 2)
        start = (first_param_block - 1) * 512
        self.processor = self.data[start + 3]
        if self.processor != 84:
            raise C3dError("processor type %d, only Intel (84) is read" % self.processor)
        self.param_blocks = self.data[start + 2]
        self.groups = {}       # id -> name
        self.parameters = {}   # "GROUP:NAME" -> value
        self._read_parameters(start + 4, start + 512 * self.param_blocks)

    def _read_parameters(self, at, end):
        pending = []
        while at < end:
            name_len, gid = struct.unpack_from("<bb", self.data, at)
            if name_len == 0:
                break
            name = self.data[at + 2:at + 2 + abs(name_len)].decode("ascii")
            at = at + 2 + abs(name_len)
            (offset,) = struct.unpack_from("<h", self.data, at)
            record_end = at + offset
            if gid < 0:
                self.groups[-gid] = name.upper()
            else:
                pending.append((gid, name.upper(), self._value(at + 2)))
            if offset == 0:
                break
            at = record_end
        for gid, name, value in pending:
            self.parameters[self.groups.get(gid, "?") + ":" + name] = value

    def _value(self, at):
        kind, ndims = struct.unpack_from("<bB", self.data, at)
        dims = list(self.data[at + 2:at + 2 + ndims])
        at += 2 + ndims
        count = 1
        for d in dims:
            count *= d
        if kind == -1:
            raw = self.data[at:at + count]
            if ndims <= 1:
                return raw.decode("ascii").rstrip()
            width = dims[0]
            return [raw[i:i + width].decode("ascii").rstrip() for i in range(0, count, width)]
        fmt = {1: "b", 2: "h", 4: "f"}[kind]
        values = list(struct.unpack_from("<%d%s" % (count, fmt), self.data, at))
        return values[0] if ndims == 0 else values

    def param(self, key, default=None):
        return self.parameters.get(key, default)

    def frames(self):
        """Every frame as a list of (x, y, z, residual) per point, in POINT:UNITS."""
        points = self.param("POINT:USED")
        scale = self.param("POINT:SCALE")
        analog_words = self.header_analog
        start = (self.param("POINT:DATA_START", self.header_data_start) - 1) * 512
        count = self.last_frame - self.first_frame + 1
        end_field = self.param("TRIAL:ACTUAL_END_FIELD")
        if end_field:
            count = (end_field[0] & 0xFFFF) + ((end_field[1] & 0xFFFF) << 16) - self.first_frame + 1
        use_float = scale < 0
        size = 4 if use_float else 2
        frame_bytes = (4 * points + analog_words) * size
        out = []
        for f in range(count):
            at = start + f * frame_bytes
            if at + frame_bytes > len(self.data):
                raise C3dError("frame %d is cut off" % f)
            if use_float:
                values = struct.unpack_from("<%df" % (4 * points), self.data, at)
                frame = [tuple(values[4 * p:4 * p + 4]) for p in range(points)]
            else:
                values = struct.unpack_from("<%dh" % (4 * points), self.data, at)
                frame = [tuple(v * scale for v in values[4 * p:4 * p + 3]) + (values[4 * p + 3],)
                         for p in range(points)]
            out.append(frame)
        return out
