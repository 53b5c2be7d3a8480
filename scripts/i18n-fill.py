#!/usr/bin/env python3
"""Fills translations into a catalogue from a table.

    scripts/i18n-fill.py CATALOGUE.ts TABLE.tsv [--identity] [--overwrite]

TABLE.tsv: one line per text, "context<TAB>source<TAB>translation"; the context "*" matches every
context. In source and translation, \\n, \\r, \\t and \\\\ stand for a line break, a carriage
return, a tab and a backslash. A line for a context wins over a "*" line.
--identity   texts without Chinese or Japanese characters (style sheets, numbers, names) are
             translated as themselves.
--overwrite  also replaces translations that are already finished (default: only unfinished or
             empty entries are filled).
Entries filled are marked finished. Afterwards scripts/i18n-update.sh brings the file back to
lupdate's own layout. Prints the entries that stay unfinished.
"""
import re
import sys
import xml.etree.ElementTree as ET

CJK = re.compile('[\u3000-\u30ff\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]')


def unescape(text):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 'r': '\r', 't': '\t'}.get(m.group(1), m.group(1)), text)


def element_text(element):
    """The text of a source or translation; lupdate writes control characters as <byte value="xd"/>."""
    if element is None:
        return ''
    text = element.text or ''
    for child in element:
        if child.tag == 'byte':
            text += chr(int(child.get('value').lstrip('x'), 16))
        text += child.tail or ''
    return text


def set_element_text(element, text):
    for child in list(element):
        element.remove(child)
    pieces = re.split('([\x00-\x08\x0b\x0c\x0d\x0e-\x1f])', text)
    element.text = pieces[0]
    for i in range(1, len(pieces), 2):
        byte = ET.SubElement(element, 'byte', value='x%x' % ord(pieces[i]))
        byte.tail = pieces[i + 1]


def read_table(path):
    table = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) != 3:
                sys.exit(f'{path}:{number}: expected context, source and translation separated by tabs')
            table[(parts[0], unescape(parts[1]))] = unescape(parts[2])
    return table


def main(argv):
    args = [a for a in argv if not a.startswith('--')]
    if len(args) != 2:
        sys.exit(__doc__)
    catalogue, table_path = args
    identity = '--identity' in argv
    overwrite = '--overwrite' in argv
    table = read_table(table_path)
    tree = ET.parse(catalogue)
    filled = 0
    missing = []
    for context in tree.getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = element_text(message.find('source'))
            translation = message.find('translation')
            done = translation.get('type') is None and element_text(translation)
            if done and not overwrite:
                continue
            text = table.get((name, source), table.get(('*', source)))
            if text is None and identity and not CJK.search(source):
                text = source
            if not text:
                if not done:
                    missing.append((name, source))
                continue
            set_element_text(translation, text)
            translation.attrib.pop('type', None)
            filled += 1
    tree.write(catalogue, encoding='utf-8', xml_declaration=True)
    print(f'{catalogue}: {filled} filled, {len(missing)} unfinished')
    for name, source in missing:
        print(f'  {name}: {source!r}')


if __name__ == '__main__':
    main(sys.argv[1:])
