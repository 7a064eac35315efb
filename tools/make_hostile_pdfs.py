#!/usr/bin/env python3
"""Writes small PDFs that cost a reader far more time than their size suggests.

- operators.pdf: one page whose nested forms unfold into millions of text-showing
  operators; reading its text keeps a parser busy for a long time.
- huge-image.pdf: one page without text showing a 60,000 by 60,000 pixel image,
  compressed twice; rendering the page for text recognition decodes every pixel.

Both stay a few kilobytes. The document reader must give up on them within its limits
instead of holding the application up.

Run from anywhere: python3 tools/make_hostile_pdfs.py
"""

import os
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "tests", "documents", "fixtures", "hostile")


def twice(data):
    return zlib.compress(zlib.compress(data, 9), 9)


def pdf(objects):
    """objects: list of bytes bodies for objects 1..n; object 1 is the catalog."""
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Filter [/FlateDecode /FlateDecode] /Length %d >>\nstream\n" % len(data) + \
        data + b"\nendstream"


def operators_pdf():
    # A page that places a form 200 times, which places another form 200 times, which
    # shows 100 words: four million words to lay out, from a few kilobytes.
    page = b"".join(b"q 1 0 0 1 0 %d cm /A Do Q " % (4 * i) for i in range(200))
    outer = b"".join(b"q 1 0 0 1 %d 0 cm /B Do Q " % (3 * i) for i in range(200))
    inner = b"BT /F1 1 Tf " + b"".join(b"1 0 0 1 %d %d Tm (w) Tj " % (i % 10, i // 10) for i in range(100)) + b"ET"
    form = b"/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources %s"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        b" /Resources << /XObject << /A 5 0 R >> >> >>",
        stream(b"", twice(page)),
        stream(form % b"<< /XObject << /B 6 0 R >> >>", twice(outer)),
        stream(form % b"<< /Font << /F1 7 0 R >> >>", twice(inner)),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def huge_image_pdf():
    side = 60_000
    row = bytes(side // 8)  # one bit per pixel, all black
    compressor = zlib.compressobj(9)
    packed = bytearray()
    for _ in range(side):
        packed += compressor.compress(row)
    packed += compressor.flush()
    data = zlib.compress(bytes(packed), 9)
    content = b"q 595 0 0 842 0 0 cm /Im1 Do Q\n"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        b" /Resources << /XObject << /Im1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
               b" /BitsPerComponent 1" % (side, side), data),
    ])


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name, make in (("operators.pdf", operators_pdf), ("huge-image.pdf", huge_image_pdf)):
        with open(os.path.join(FOLDER, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
