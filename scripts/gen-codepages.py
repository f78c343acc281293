#!/usr/bin/env python3
"""Prints the code-page tables of base/RaCodePage.cpp.

Run once when a table has to change: python3 scripts/gen-codepages.py
The characters of Windows-1250, Latin 2 (852) and ISO-8859-2 come from the
system's iconv. Kamenický is code page 437 (from iconv) with the Czech and
Slovak letters at 0x80-0xAB and the section sign at 0xAD.

A character that a target page lacks becomes, in this order: the letter
without its diacritics, a similar character of the target page (box
drawings keep their arms), a similar ASCII character, or "?".
"""

import subprocess
import unicodedata

KAMENICKY_LETTERS = "ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ"

# Letters whose base letter no canonical decomposition gives.
PLAIN_LETTERS = {"Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "ß": "s"}

# Similar characters, best first; the first one the target page holds wins.
SIMILAR = {
    "„": '"', "“": '"', "”": '"', "‚": "'", "‘": "'", "’": "'",
    "«": "<", "»": ">", "‹": "<", "›": ">",
    "–": "-", "—": "-", "…": ".", "•": "*", "·": ".", "∙": "·.",
    "†": "+", "‡": "+", "‰": "%", "€": "E", "™": "T", "©": "C", "®": "R",
    "¦": "|", "¬": "-", "\u00ad": "-", "\u00a0": " ", "×": "x", "÷": "/",
    "±": "+", "°": "o", "§": "S", "µ": "u", "¶": "P",
    "´": "'", "˝": '"', "¨": '"', "¸": ",", "˛": ",", "ˇ": "'", "˘": "'", "˙": "'",
    "¢": "c", "£": "L", "¥": "Y", "₧": "P", "ƒ": "f", "ª": "a", "º": "o",
    "¿": "?", "¡": "!", "⌐": "-", "≥": ">", "≤": "<", "≈": "~", "≡": "=",
    "ⁿ": "n", "²": "2", "■": "#", "⌠": "|", "⌡": "|",
}

PAGES = [
    ("Cp1250Chars", "CP1250"),
    ("Latin2Chars", "IBM852"),
    ("KamenickyChars", None),
    ("Iso88592Chars", "ISO-8859-2"),
]


def iconv_char(charset, byte):
    done = subprocess.run(["iconv", "-f", charset, "-t", "UTF-16LE"], input=bytes([byte]), capture_output=True)
    if done.returncode != 0 or len(done.stdout) != 2:
        return None
    return chr(int.from_bytes(done.stdout, "little"))


def page_chars(charset):
    if charset is None:
        chars = [iconv_char("CP437", b) for b in range(128, 256)]
        chars[0:44] = list(KAMENICKY_LETTERS)
        chars[0xAD - 128] = "§"
        return chars
    return [iconv_char(charset, b) for b in range(128, 256)]


def arms(ch):
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS"):
        return None
    words = set(name.split())
    result = set()
    if "VERTICAL" in words:
        result |= {"UP", "DOWN"}
    if "HORIZONTAL" in words:
        result |= {"LEFT", "RIGHT"}
    return frozenset(result | (words & {"UP", "DOWN", "LEFT", "RIGHT"}))


def box_substitute(ch, target):
    wanted = arms(ch)
    if wanted is None:
        return None
    words = set(unicodedata.name(ch).split())
    best = None
    for byte, other in enumerate(target):
        if other is None or arms(other) != wanted:
            continue
        score = len(words & set(unicodedata.name(other).split()))
        if best is None or score > best[0]:
            best = (score, byte + 128)
    if best:
        return best[1]
    if wanted <= {"LEFT", "RIGHT"}:
        return ord("-")
    if wanted <= {"UP", "DOWN"}:
        return ord("|")
    return ord("+")


def block_substitute(ch):
    return ord("#") if 0x2580 <= ord(ch) <= 0x259F else None


def base_letter(ch):
    if ch in PLAIN_LETTERS:
        return PLAIN_LETTERS[ch]
    first = unicodedata.normalize("NFD", ch)[0]
    return first if first != ch and first.isascii() and first.isalpha() else None


def byte_of(ch, target):
    if ch.isascii():
        return ord(ch)
    if target is not None and ch in target:
        return target.index(ch) + 128
    return None


def substitute(ch, target):
    """The byte of target (None: plain ASCII) that stands for ch."""
    if ch is None:
        return ord("?")
    exact = byte_of(ch, target)
    if exact is not None:
        return exact
    base = base_letter(ch)
    if base is not None:
        return ord(base)
    if target is not None:
        box = box_substitute(ch, target)
        if box is not None:
            return box
    else:
        box = box_substitute(ch, [])
        if box is not None:
            return box
    block = block_substitute(ch)
    if block is not None:
        return block
    for candidate in SIMILAR.get(ch, ""):
        found = byte_of(candidate, target)
        if found is not None:
            return found
    return ord("?")


def conversion_rows(chars):
    kam, lat, win = chars["KamenickyChars"], chars["Latin2Chars"], chars["Cp1250Chars"]
    plan = [(kam, None), (lat, None), (kam, lat), (lat, kam), (kam, win), (lat, win), (win, kam), (win, lat),
            (win, None)]
    return [[substitute(ch, target) for ch in source] for source, target in plan]


def emit(name, ctype, values, fmt):
    print(f"const {ctype} {name}[128] = {{")
    for i in range(0, 128, 16):
        print("    " + ", ".join(fmt.format(v) for v in values[i:i + 16]) + ",")
    print("};")


def main():
    chars = {name: page_chars(charset) for name, charset in PAGES}
    for name, _ in PAGES:
        emit(name, "char16_t", [0 if c is None else ord(c) for c in chars[name]], "0x{:04X}")
    print()
    print("const quint8 BuiltInConversions[9][128] = {")
    for t, row in enumerate(conversion_rows(chars), start=1):
        print(f"    {{ // {t}")
        for i in range(0, 128, 16):
            print("        " + ", ".join(f"0x{v:02X}" for v in row[i:i + 16]) + ",")
        print("    },")
    print("};")


if __name__ == "__main__":
    main()
