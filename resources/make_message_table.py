#!/usr/bin/env python3
"""Turns the message table source (MessageTable.txt, UTF-8) into the forms
the build needs:

  MessageTable.rc        the string-table resource (language 2052) that is
                         linked into every Windows executable using the texts;
  MessageTableTexts.inc  the same texts as C++ initialisers for the portable
                         build, which has no executable resources;
  MessageIds.h           the named ids (enum class TextId) by which the code
                         asks for a text.

Both outputs are plain ASCII: every other character is written as an escape
(\\xHHHH in the resource script, \\uHHHH in C++), so neither the resource
compiler's nor the C++ compiler's idea of the source code page matters.

Usage: make_message_table.py SOURCE OUTPUT_DIR
"""
import os
import sys

FIRST_ID = 0
# Ids 0 to BASE_LAST_ID must all be present; further texts may leave gaps.
BASE_LAST_ID = 12
MAX_ID = 0xFFFF


def fail(msg):
    sys.exit("make_message_table.py: " + msg)


def read_table(path):
    texts, names = {}, {}
    last = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("+\t"):
                # A continuation line: CR LF and more text for the text above.
                if last is None:
                    fail(f"{path}:{lineno}: continuation line without a text above it")
                piece = line[2:]
                if any(ord(c) < 0x20 or ord(c) == 0x7F for c in piece):
                    fail(f"{path}:{lineno}: control character in text {last}")
                texts[last] += "\r\n" + piece
                continue
            parts = line.split("\t", 2)
            if len(parts) != 3 or not parts[0].isdigit() or not parts[1].isidentifier():
                fail(f"{path}:{lineno}: expected '<number><TAB><Name><TAB><text>'")
            number, name, text = parts
            n = int(number)
            if not FIRST_ID <= n <= MAX_ID:
                fail(f"{path}:{lineno}: number {n} outside {FIRST_ID}..{MAX_ID}")
            if n in texts:
                fail(f"{path}:{lineno}: number {n} given twice")
            if name in names:
                fail(f"{path}:{lineno}: name {name} given twice")
            if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
                fail(f"{path}:{lineno}: control character in text {n}")
            texts[n], names[name] = text, n
            last = n
    missing = [n for n in range(FIRST_ID, BASE_LAST_ID + 1) if n not in texts]
    if missing:
        fail(f"{path}: texts missing: {missing}")
    return texts, names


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
    texts, names = read_table(source)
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

    ids = [f"// {banner}", "#pragma once", "",
           "// The named ids of the message table's texts; LoadMessageText takes them.",
           "enum class TextId : int {"]
    ids += [f"  {name} = {n}," for name, n in sorted(names.items(), key=lambda item: item[1])]
    ids += ["};", "", "// The highest id of the table.",
            f"constexpr int kLastMessageText = {max(texts)};", ""]
    write_if_changed(os.path.join(outdir, "MessageIds.h"), "\n".join(ids))


if __name__ == "__main__":
    main()
