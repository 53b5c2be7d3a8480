"""Joint positions of every frame of a BVH file by forward kinematics (Python standard library).

The root's position channels hold its position (as the program writes them and Blender reads
them); every other joint sits at its parent's position plus its OFFSET turned by the parent's
rotation. Rotation channels apply in the order listed. Positions are in the file's units and axes.
"""
import math


def _axis_matrix(axis, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    if axis == "X":
        return [[1, 0, 0], [0, c, -s], [0, s, c]]
    if axis == "Y":
        return [[c, 0, s], [0, 1, 0], [-s, 0, c]]
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


class Bvh:
    def __init__(self, path):
        with open(path, encoding="ascii") as f:
            words = f.read().split()
        self.names, self.parents, self.offsets, self.channels = [], [], [], []
        stack, i, last = [], 1, -1  # after HIERARCHY
        while words[i] != "MOTION":
            w = words[i]
            if w in ("ROOT", "JOINT"):
                self.names.append(words[i + 1])
                self.parents.append(stack[-1] if stack else -1)
                self.offsets.append([0.0, 0.0, 0.0])
                self.channels.append([])
                last = len(self.names) - 1
                i += 2
            elif w == "End":
                last = None
                i += 2
            elif w == "{":
                stack.append(last)
                i += 1
            elif w == "}":
                stack.pop()
                i += 1
            elif w == "OFFSET":
                if last is not None:
                    self.offsets[last] = [float(x) for x in words[i + 1:i + 4]]
                i += 4
            elif w == "CHANNELS":
                n = int(words[i + 1])
                self.channels[last] = words[i + 2:i + 2 + n]
                i += 2 + n
            else:
                raise ValueError("unexpected word " + w)
        self.frame_count = int(words[i + 2])
        self.frame_time = float(words[i + 5])
        values = [float(x) for x in words[i + 6:]]
        width = sum(len(c) for c in self.channels)
        if len(values) != width * self.frame_count:
            raise ValueError("motion holds %d values, not %d" % (len(values), width * self.frame_count))
        self.frames = [values[f * width:(f + 1) * width] for f in range(self.frame_count)]

    def positions(self, frame):
        """Name -> [x, y, z] of every joint at frame `frame`."""
        values = iter(self.frames[frame])
        rotation, position, out = [], [], {}
        for j, name in enumerate(self.names):
            r = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
            p = list(self.offsets[j])
            root_position = [0.0, 0.0, 0.0]
            for ch in self.channels[j]:
                v = next(values)
                if ch.endswith("position"):
                    root_position["XYZ".index(ch[0])] = v
                else:
                    r = _mul(r, _axis_matrix(ch[0], v))
            parent = self.parents[j]
            if parent < 0:
                p = root_position
                g = r
            else:
                turned = _apply(rotation[parent], p)
                p = [position[parent][k] + turned[k] for k in range(3)]
                g = _mul(rotation[parent], r)
            rotation.append(g)
            position.append(p)
            out[name] = p
        return out
