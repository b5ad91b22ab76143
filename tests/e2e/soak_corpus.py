#!/usr/bin/env python3
"""Writes the items of the clipboard soak (tests/e2e/soak.sh) into a directory, with a manifest.

    soak_corpus.py DIRECTORY ITEMS SEED [PROBE_FIFO]

Every second item is hostile (random bytes, a 10 MiB line, broken and oversized pictures, owners
that refuse, stall, trickle or send past the read limit); the item after each hostile one is well formed and its capture is
checked by recalling it. Everything is drawn from SEED, so a run can be repeated exactly.

manifest.tsv, one item per line, fields separated by tabs:
    index, kind, check, then the arguments of `clipboard_peer own`
where check is "-" (survive only), "text:FILE" (recall gives FILE's bytes), "png:WxH" (recall gives a
PNG of that size) or "svg:FILE" (recall gives FILE's bytes).
"""

import os
import random
import struct
import sys
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, rows, color_type=2, bit_depth=8):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", rows)
            + png_chunk(b"IEND", b""))


def random_png(rng, width, height):
    raw = b"".join(b"\x00" + rng.randbytes(width * 3) for _ in range(height))
    return png(width, height, zlib.compress(raw))


def zero_rows_bomb(width, height, channels):
    """A complete, valid PNG of zero pixels: tiny when compressed, huge when decoded."""
    row = b"\x00" * (1 + width * channels)
    comp = zlib.compressobj(9)
    parts = [comp.compress(row) for _ in range(height)]
    parts.append(comp.flush())
    return png(width, height, b"".join(parts), color_type=6 if channels == 4 else 0)


def claims_huge(rng):
    """IHDR says 100000 x 100000 RGBA, with a few rows of real data behind it."""
    rows = zlib.compress(b"".join(b"\x00" + rng.randbytes(16) for _ in range(4)))
    return png(100000, 100000, rows, color_type=6)


def bmp_claims_huge():
    width, height = 60000, 60000
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    pixels = b"\x7f" * 256
    header = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def valid_svg(index, rng):
    w, h = rng.randint(16, 200), rng.randint(16, 200)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<rect x="1" y="1" width="%d" height="%d" fill="#%06x"/>'
            '<text x="2" y="12" font-size="10">soak %d &lt;b&gt;</text></svg>\n'
            % (w, h, w, h, w - 2, h - 2, rng.randrange(1 << 24), index)).encode()


def billion_laughs():
    lines = ['<?xml version="1.0"?>', "<!DOCTYPE svg [", '  <!ENTITY l0 "lol">']
    for i in range(1, 10):
        lines.append('  <!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10))
    lines.append("]>")
    lines.append('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><text y="20">&l9;</text>'
                 '<title>&l9;</title></svg>')
    return "\n".join(lines).encode()


def quadratic_blowup():
    big = "A" * 100000
    return ('<?xml version="1.0"?>\n<!DOCTYPE svg [<!ENTITY a "%s">]>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><text>%s</text></svg>'
            % (big, "&a;" * 20000)).encode()


def enormous_svg(rng):
    forms = [
        ('width="100000000" height="100000000"', ""),
        ('width="1e30" height="1e30"', ""),
        ('width="2147483647" height="2147483647" viewBox="0 0 2147483647 2147483647"', ""),
        ('width="99999999in" height="99999999in"', ""),
        ('width="-5" height="nan"', ""),
        ('viewBox="0 0 1e-30 1e-30"', ""),
        ('width="100" height="100"', '<rect width="1e38" height="1e38" stroke-width="1e38"/>'
                                     '<circle r="1e38" cx="1e38" cy="-1e38"/>'),
    ]
    attrs, body = rng.choice(forms)
    return ('<svg xmlns="http://www.w3.org/2000/svg" %s><rect width="10" height="10"/>%s</svg>'
            % (attrs, body)).encode()


def broken_svg(rng, index):
    good = valid_svg(index, rng)
    forms = [
        good[: rng.randint(1, len(good) - 1)],
        b"<svg>" * 5000,
        b"<svg xmlns='http://www.w3.org/2000/svg'><g>" + b"<g>" * 100000 + b"</svg>",
        b"not an svg at all \x00\xff\xfe",
        rng.randbytes(rng.randint(1, 4096)),
        b'<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script><foreignObject><b>x</b>'
        b"</foreignObject></svg>",
        b'<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
        b'<svg xmlns="http://www.w3.org/2000/svg"><text>&x;</text></svg>',
    ]
    return rng.choice(forms)


def random_text(rng, size):
    data = bytearray(rng.randbytes(size))
    # Make sure of the awkward bytes: NULs and sequences that are no UTF-8.
    for hostile in (b"\x00", b"\xc3\x28", b"\xed\xa0\x80", b"\xff\xfe", b"\xf4\x90\x80\x80"):
        pos = rng.randrange(len(data) + 1)
        data[pos:pos] = hostile
    return bytes(data)


class Corpus:
    def __init__(self, directory, seed):
        self.dir = directory
        self.rng = random.Random(seed)
        self.lines = []
        self.files = 0

    def file(self, data, suffix):
        self.files += 1
        path = os.path.join(self.dir, "item%04d%s" % (self.files, suffix))
        with open(path, "wb") as out:
            out.write(data)
        return path

    def add(self, kind, check, *args):
        self.lines.append("\t".join([str(len(self.lines)), kind, check] + [str(a) for a in args]))

    # -- hostile items -------------------------------------------------------------------------
    def hostile(self, kind, probe_fifo):
        r = self.rng
        if kind == "random-text":
            self.add(kind, "-", "--text", self.file(random_text(r, r.randint(1, 65536)), ".bin"))
        elif kind == "nul-text":
            self.add(kind, "-", "--text", self.file(b"\x00" + r.randbytes(r.randint(0, 64)), ".bin"))
        elif kind == "huge-line":
            line = bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 ") for _ in range(4096)) * 2560
            self.add(kind, "-", "--text", self.file(line, ".txt"))
        elif kind == "odd-charset":
            target = r.choice(["text/plain;charset=utf-16", "text/plain;charset=x-no-such-charset",
                               "text/plain;charset=UTF-32BE", "text/plain; charset=\"utf-8\"\x7f"])
            self.add(kind, "-", "-t", target, self.file(random_text(r, r.randint(1, 9000)), ".bin"))
        elif kind == "many-targets":
            args = ["--text", self.file(random_text(r, 200), ".bin")]
            junk = self.file(b"junk", ".bin")
            for i in range(300):
                args += ["-t", "application/x-junk-%d-%s" % (i, "q" * r.randint(1, 200)), junk]
            self.add(kind, "-", *args)
        elif kind == "png-truncated":
            good = random_png(r, r.randint(1, 300), r.randint(1, 300))
            self.add(kind, "-", "-t", "image/png", self.file(good[: r.randint(1, len(good) - 1)], ".png"))
        elif kind == "png-corrupt":
            data = bytearray(random_png(r, r.randint(1, 300), r.randint(1, 300)))
            for _ in range(r.randint(1, 20)):
                data[r.randrange(8, len(data))] = r.randrange(256)
            self.add(kind, "-", "-t", "image/png", self.file(bytes(data), ".png"))
        elif kind == "png-bad-lengths":
            good = random_png(r, 20, 20)
            idat = good.find(b"IDAT") - 4
            bad = good[:idat] + struct.pack(">I", 0xFFFFFFF0) + good[idat + 4:]
            self.add(kind, "-", "-t", "image/png", self.file(bad, ".png"))
        elif kind == "png-claims-100000":
            self.add(kind, "-", "-t", "image/png", self.file(claims_huge(r), ".png"))
        elif kind == "png-bomb":
            self.add(kind, "-", "-t", "image/png", self.file(zero_rows_bomb(16384, 16384, 4), ".png"))
        elif kind == "bmp-claims-60000":
            self.add(kind, "-", "-t", "image/bmp", self.file(bmp_claims_huge(), ".bmp"))
        elif kind == "jpeg-garbage":
            self.add(kind, "-", "-t", "image/jpeg", self.file(b"\xff\xd8\xff\xe0" + r.randbytes(2000), ".jpg"))
        elif kind == "svg-broken":
            self.add(kind, "-", "-t", "image/svg+xml", self.file(broken_svg(r, len(self.lines)), ".svg"))
        elif kind == "svg-entities":
            data = billion_laughs() if r.random() < 0.5 else quadratic_blowup()
            self.add(kind, "-", "-t", "image/svg+xml", self.file(data, ".svg"))
        elif kind == "svg-enormous":
            self.add(kind, "-", "-t", "image/svg+xml", self.file(enormous_svg(r), ".svg"))
        elif kind == "svg-file-reference":
            # Clipboard content must never make a file path: an SVG that names a FIFO shows it, as
            # opening the FIFO to read it would wake the soak's watcher.
            target = probe_fifo if probe_fifo else "/nonexistent"
            data = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                    'width="50" height="50"><image width="50" height="50" xlink:href="file://%s"/>'
                    '<image width="50" height="50" href="%s"/></svg>' % (target, target)).encode()
            self.add(kind, "-", "-t", "image/svg+xml", self.file(data, ".svg"))
        elif kind == "announce-empty":
            target = r.choice(["image/png", "image/svg+xml", "text/plain;charset=utf-8"])
            self.add(kind, "-", "-t", target, self.file(b"", ".bin"))
        elif kind == "refuse":
            self.add(kind, "-", "--data", "refuse", "--text", self.file(b"never sent", ".txt"),
                     "-t", "image/png", self.file(random_png(r, 5, 5), ".png"))
        elif kind == "silent":
            self.add(kind, "-", "--data", "silent", "--text", self.file(b"never sent", ".txt"))
        elif kind == "targets-silent":
            self.add(kind, "-", "--targets", "silent", "--text", self.file(b"never sent", ".txt"))
        elif kind == "slow":
            self.add(kind, "-", "--data", "slow:1500", "-t", "image/png", self.file(random_png(r, 40, 40), ".png"))
        elif kind == "trickle":
            self.add(kind, "-", "--data", "trickle:150", "--chunk", "131072",
                     "--text", self.file(random_text(r, 1 << 20), ".bin"))
        elif kind == "incr-forever":
            # Past the read limit (the soak's settings: 16 MiB) it is let go, however long it would go on.
            self.add(kind, "-", "--endless", "--text", self.file(random_text(r, 65536), ".bin"))
        elif kind == "announces-4-gib":
            self.add(kind, "-", "--incr", "0", "--announce", "4294967295",
                     "--text", self.file(random_text(r, r.randint(1, 500)), ".bin"))
        elif kind == "limit-plus-one":
            self.add(kind, "-", "--incr", r.choice(["0", "99999999"]),
                     "--text", self.file(b"L" * ((16 << 20) + 1), ".txt"))
        elif kind == "owner-dies":
            self.add(kind, "-", "--exit-after-own", "--text", self.file(b"gone", ".txt"))
        elif kind == "text-and-bad-picture":
            self.add(kind, "-", "--text", self.file(random_text(r, 500), ".bin"),
                     "-t", "image/png", self.file(r.randbytes(300), ".png"))
        else:
            raise ValueError(kind)

    # -- well-formed items, checked by recall ---------------------------------------------------
    def checked(self, n):
        r = self.rng
        which = n % 4
        if which == 0:
            text = ("soak check %d: \u00fcn\u00efc\u00f6d\u00e9 \u2713 <b>not bold</b> &amp; %s"
                    % (n, r.randbytes(6).hex())).encode()
            path = self.file(text, ".txt")
            self.add("text", "text:" + path, "--text", path)
        elif which == 1:
            text = ("<html><body><h1>soak %d</h1><script>alert('x')</script><img src=x onerror=y>"
                    "</body></html>" % n).encode()
            path = self.file(text, ".txt")
            # The HTML flavour says something else: the program takes the plain text, never the markup.
            html = self.file(b"<b>the html flavour, which must not be taken</b>", ".html")
            self.add("html-looking-text", "text:" + path, "--text", path, "-t", "text/html", html)
        elif which == 2:
            w, h = r.randint(1, 120), r.randint(1, 120)
            self.add("png", "png:%dx%d" % (w, h), "-t", "image/png", self.file(random_png(r, w, h), ".png"))
        else:
            path = self.file(valid_svg(n, r), ".svg")
            self.add("svg", "svg:" + path, "-t", "image/svg+xml", path)


# Hostile kinds and how many of each in 500 hostile items; the cheap ones fill the rest in turn.
COSTLY = {"huge-line": 3, "png-bomb": 3, "silent": 3, "targets-silent": 2, "slow": 4, "trickle": 4,
          "png-claims-100000": 4, "bmp-claims-60000": 3, "svg-entities": 6, "svg-file-reference": 3,
          "incr-forever": 3, "limit-plus-one": 2}
CHEAP = ["random-text", "nul-text", "odd-charset", "many-targets", "png-truncated", "png-corrupt",
         "png-bad-lengths", "jpeg-garbage", "svg-broken", "svg-enormous", "announce-empty", "refuse",
         "owner-dies", "text-and-bad-picture", "random-text", "png-corrupt", "svg-broken", "announces-4-gib"]


def main():
    directory, items, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    probe_fifo = sys.argv[4] if len(sys.argv) > 4 else ""
    os.makedirs(directory, exist_ok=True)
    corpus = Corpus(directory, seed)
    hostile_count = items // 2
    scale = hostile_count / 500.0
    kinds = []
    for kind, count in COSTLY.items():
        kinds += [kind] * max(1, round(count * scale))
    i = 0
    while len(kinds) < hostile_count:
        kinds.append(CHEAP[i % len(CHEAP)])
        i += 1
    kinds = kinds[:hostile_count]
    corpus.rng.shuffle(kinds)
    for n, kind in enumerate(kinds):
        corpus.hostile(kind, probe_fifo)
        corpus.checked(n)
    with open(os.path.join(directory, "manifest.tsv"), "w") as out:
        out.write("\n".join(corpus.lines) + "\n")


if __name__ == "__main__":
    main()
