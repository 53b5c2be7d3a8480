# Mappings: which bone of the user's armature each stream bone drives. The presets are data files
# in presets/: rigify.json, and namings.json (the program's own table of skeleton namings, written
# by its kinovara-namings tool) for the character-library, Unity humanoid and mannequin namings.
# A custom mapping is a JSON file of the same form as rigify.json:
#   {"bones": {"Pelvis": "Hips", "L5": "Spine", "L3": null, ...}}
# one member per stream bone: an armature bone's name, a list of names (the first one the armature
# has is taken) or null (none).

import json
import os

PRESETS = ("rigify", "mixamo", "unity", "mannequin")
PRESET_LABELS = {"rigify": "Rigify", "mixamo": "Character library", "unity": "Unity humanoid",
                 "mannequin": "Mannequin"}
PRESET_DESCRIPTIONS = {"rigify": "The human metarig, or the deform bones (DEF-) of the rig generated from it",
                       "mixamo": "mixamorig:Hips, mixamorig:Spine, mixamorig:LeftArm, ...",
                       "unity": "Hips, Spine, Chest, UpperChest, LeftUpperArm, ...",
                       "mannequin": "pelvis, spine_01, thigh_l, upperarm_l, ..."}

_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "presets")
_cache = {}


class MappingError(ValueError):
    """A mapping file that cannot be used: where (line, 1-based) and why."""

    def __init__(self, source, line, reason):
        self.source = source
        self.line = line
        self.reason = reason
        super().__init__("%s, line %d: %s" % (source, line, reason))


def _data(name):
    if name not in _cache:
        with open(os.path.join(_FOLDER, name), encoding="utf-8") as f:
            _cache[name] = json.load(f)
    return _cache[name]


def stream_bones():
    """The 53 stream bones in stream order."""
    return tuple(_data("namings.json")["bones"])


def _naming_preset(key):
    """Rows of a naming of the table. A bone that starts no humanoid bone of its own (L3, composed
    with L5 into the humanoid Spine) is optional: an armature without it composes it."""
    data = _data("namings.json")
    names = data["namings"][key]
    starts = {h["first"] for h in data["humanoid"]}
    rows = {bone: [names[i]] for i, bone in enumerate(data["bones"])}
    optional = {bone for i, bone in enumerate(data["bones"]) if i not in starts}
    return rows, optional


def preset(name):
    """(rows {stream bone: [candidate names]}, optional stream bones) of a preset, or of a custom
    mapping file when name is a path. Raises MappingError for a file that does not parse."""
    if name in ("mixamo", "unity", "mannequin"):
        return _naming_preset(name)
    if name == "rigify":
        return parse(json.dumps(_data("rigify.json")), "rigify.json"), set()
    return load(name), set()


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as error:
        raise MappingError(os.path.basename(path), 1, str(error)) from None
    return parse(text, os.path.basename(path))


def _line_of(text, key):
    at = text.find('"%s"' % key)
    return text.count("\n", 0, at) + 1 if at >= 0 else 1


def parse(text, source):
    """{stream bone: [candidate names]} of a mapping's text; MappingError with the line and the
    reason when it is no mapping."""
    try:
        data = json.loads(text)
    except json.JSONDecodeError as error:
        raise MappingError(source, error.lineno, error.msg) from None
    if not isinstance(data, dict) or not isinstance(data.get("bones"), dict):
        raise MappingError(source, 1, 'not an object with a "bones" object')
    known = set(stream_bones())
    rows = {}
    for bone, value in data["bones"].items():
        if bone not in known:
            raise MappingError(source, _line_of(text, bone), "%r is no stream bone" % bone)
        if value is None or value == "":
            rows[bone] = []
        elif isinstance(value, str):
            rows[bone] = [value]
        elif isinstance(value, list) and all(isinstance(v, str) for v in value):
            rows[bone] = [v for v in value if v]
        else:
            raise MappingError(source, _line_of(text, bone),
                               "%s: a bone name, a list of names or null expected" % bone)
    return rows


def resolve(rows, optional, bone_names):
    """({stream bone: armature bone}, [stream bones the armature lacks]) of rows against the
    armature's bone names. Rows without a name (none) and optional bones are not missing."""
    mapping = {}
    missing = []
    for bone in stream_bones():
        candidates = rows.get(bone, [])
        found = next((name for name in candidates if name in bone_names), None)
        if found is not None:
            mapping[bone] = found
        elif candidates and bone not in optional:
            missing.append(bone)
    return mapping, missing


def text_of(mapping):
    """A mapping as a custom mapping file: one line per stream bone, its armature bone or null."""
    bones = stream_bones()
    lines = ['{', '  "bones": {']
    for i, bone in enumerate(bones):
        value = mapping.get(bone)
        lines.append('    "%s": %s%s' % (bone, json.dumps(value) if value else "null",
                                          "," if i + 1 < len(bones) else ""))
    lines += ['  }', '}']
    return "\n".join(lines) + "\n"
