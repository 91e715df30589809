#!/usr/bin/env python3
"""Turns the message table source (MessageTable.txt, UTF-8) into the two forms
the build needs:

  MessageTable.rc        the string-table resource (language 2052) that is
                         linked into every Windows executable using the texts;
  MessageTableTexts.inc  the same texts as C++ initialisers for the portable
                         build, which has no executable resources.

Both outputs are plain ASCII: every other character is written as an escape
(\\xHHHH in the resource script, \\uHHHH in C++), so neither the resource
compiler's nor the C++ compiler's idea of the source code page matters.

Usage: make_message_table.py SOURCE OUTPUT_DIR
"""
import os
import sys

FIRST_ID, LAST_ID = 0, 12


def fail(msg):
    sys.exit("make_message_table.py: " + msg)


def read_table(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            number, sep, text = line.partition("\t")
            if not sep or not number.isdigit():
                fail(f"{path}:{lineno}: expected '<number><TAB><text>'")
            n = int(number)
            if not FIRST_ID <= n <= LAST_ID:
                fail(f"{path}:{lineno}: number {n} outside {FIRST_ID}..{LAST_ID}")
            if n in texts:
                fail(f"{path}:{lineno}: number {n} given twice")
            if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
                fail(f"{path}:{lineno}: control character in text {n}")
            texts[n] = text
    missing = [n for n in range(FIRST_ID, LAST_ID + 1) if n not in texts]
    if missing:
        fail(f"{path}: texts missing: {missing}")
    return texts


def utf16_units(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def rc_literal(text):
    # A wide resource-script string: \xHHHH takes exactly four digits there.
    out = []
    for u in utf16_units(text):
        if 0x20 <= u < 0x7F and chr(u) not in '\\"':
            out.append(chr(u))
        else:
            out.append("\\x%04x" % u)
    return 'L"' + "".join(out) + '"'


def cpp_literal(text):
    # A wide C++ string: universal character names for everything non-ASCII
    # (\U for characters beyond the basic plane), escapes for \ and ".
    out = []
    for c in text:
        if c in '\\"':
            out.append("\\" + c)
        elif 0x20 <= ord(c) < 0x7F:
            out.append(c)
        elif ord(c) <= 0xFFFF:
            out.append("\\u%04x" % ord(c))
        else:
            out.append("\\U%08x" % ord(c))
    return 'L"' + "".join(out) + '"'


def write_if_changed(path, content):
    try:
        with open(path, encoding="ascii", newline="") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(content)


def main():
    if len(sys.argv) != 3:
        fail("usage: make_message_table.py SOURCE OUTPUT_DIR")
    source, outdir = sys.argv[1], sys.argv[2]
    texts = read_table(source)
    os.makedirs(outdir, exist_ok=True)
    banner = "Generated from resources/MessageTable.txt by make_message_table.py; do not edit."

    rc = [f"// {banner}", "#pragma code_page(65001)", "",
          "// Chinese (PRC): LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED = 2052.",
          "LANGUAGE 0x04, 0x02", "STRINGTABLE", "BEGIN"]
    rc += [f"  {n}, {rc_literal(texts[n])}" for n in sorted(texts)]
    rc += ["END", ""]
    write_if_changed(os.path.join(outdir, "MessageTable.rc"), "\n".join(rc))

    inc = [f"// {banner}"]
    inc += [f"{{{n}, {cpp_literal(texts[n])}}}," for n in sorted(texts)]
    inc += [""]
    write_if_changed(os.path.join(outdir, "MessageTableTexts.inc"), "\n".join(inc))


if __name__ == "__main__":
    main()
