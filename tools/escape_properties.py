#!/usr/bin/python3
"""Writes a property file in ASCII, every other character as \\uXXXX.

Property files are read as ISO-8859-1 (or as CP949 on a Korean desktop), so
the shipped tables keep to ASCII and write their texts' other characters as
escapes. Characters beyond U+FFFF become two escapes (a surrogate pair).

    /usr/bin/python3 tools/escape_properties.py text.properties > table.properties.ko
    /usr/bin/python3 tools/escape_properties.py --decode table.properties.ko

The first form reads UTF-8 text and writes the escaped table; --decode shows
an escaped table as UTF-8 text, to read or edit it.
"""

import re
import sys


def escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if code < 0x80:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            code -= 0x10000
            out.append("\\u%04X\\u%04X" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
    return "".join(out)


def decode(text):
    text = re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)
    # Join what was a surrogate pair.
    return text.encode("utf-16", "surrogatepass").decode("utf-16")


def main(argv):
    if len(argv) == 3 and argv[1] == "--decode":
        with open(argv[2], encoding="ascii") as f:
            sys.stdout.write(decode(f.read()))
        return 0
    if len(argv) == 2:
        with open(argv[1], encoding="utf-8") as f:
            sys.stdout.write(escape(f.read()))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
