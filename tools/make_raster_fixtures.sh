#!/usr/bin/env bash
# Writes the image and PDF fixtures of the page raster, text recognition and PDF import
# tests (and the PDF import benchmark) into tests/documents/fixtures/raster/. Run once on a
# developer machine and commit the outputs; CI never runs it.
# Needs: ImageMagick (convert), LibreOffice (soffice), qpdf, python3, DejaVu fonts.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/documents/fixtures/raster"
convert="${CONVERT:-/usr/bin/convert}"
font=DejaVu-Sans
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The four lines every picture carries: a name, an IBAN, an e-mail address and a
# German street with umlauts and ß.
text_args=(-font "$font" -pointsize 30 -fill black
  -annotate +30+60 'Invoice for Maria Schneider'
  -annotate +30+120 'IBAN DE89 3704 0044 0532 0130 00'
  -annotate +30+180 'maria.schneider@example.com'
  -annotate +30+240 'Müllerstraße 12, München')

"$convert" -size 900x300 xc:white "${text_args[@]}" -type Grayscale -depth 8 -strip "$work/card.png"
cp "$work/card.png" "$out/card.png"
"$convert" "$work/card.png" -quality 80 -strip "$out/card.jpg"
"$convert" "$work/card.png" -quality 60 "$out/card.heic"

# Black text on a transparent background whose hidden colour is black as well.
"$convert" -size 900x300 xc:none "${text_args[@]}" -strip PNG32:"$out/transparent.png"

# A JPEG stored on its side whose EXIF orientation (6: turn 90 degrees clockwise) puts
# it upright again.
"$convert" "$work/card.png" -rotate -90 -quality 80 -strip "$work/sideways.jpg"
python3 - "$work/sideways.jpg" "$out/rotated-exif6.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:2] == b'\xff\xd8'
tiff = b'MM\x00\x2a' + struct.pack('>I', 8) + struct.pack('>H', 1) \
    + struct.pack('>HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('>I', 0)
payload = b'Exif\x00\x00' + tiff
app1 = b'\xff\xe1' + struct.pack('>H', len(payload) + 2) + payload
open(sys.argv[2], 'wb').write(data[:2] + app1 + data[2:])
PY

# Two columns of running text: read as separate lines only with automatic page
# segmentation; reading the page as one block merges each row across the gutter.
"$convert" -size 450x -font "$font" -pointsize 20 caption:'The quarterly report shows that the northern office grew faster than expected while costs stayed flat across all regions and teams this year. Several new clients signed long contracts in spring and summer.' "$work/left.png"
"$convert" -size 450x -font "$font" -pointsize 20 caption:'Der Bericht zeigt, dass die Kosten im Süden gesunken sind und die Mitarbeiter in allen Teams deutlich zufriedener waren als im letzten Jahr. Neue Kunden kamen vor allem im Herbst hinzu.' "$work/right.png"
"$convert" -size 1200x400 xc:white "$work/left.png" -geometry +40+40 -composite "$work/right.png" -geometry +700+40 -composite \
  -type Grayscale -depth 8 -strip "$out/columns.png"

# A GIF under a PNG name: the name must not choose the decoder.
"$convert" "$work/card.png" -strip gif:"$out/gif-named.png"

# A scanned-looking A4 page: one 1-bit image at 150 dpi, no text layer. ImageMagick's
# policy forbids writing PDFs, so the page is put together here.
"$convert" -size 1240x1754 xc:white -font "$font" -pointsize 14 -density 150 -fill black \
  -annotate +120+200 'Dear Mr Jonathan Weber,' \
  -annotate +120+260 'please transfer the amount to IBAN DE44 5001 0517 5407 3249 31.' \
  -annotate +120+320 'Questions go to jonathan.weber@example.org.' \
  -annotate +120+380 'Mit freundlichen Grüßen, Jürgen Groß' \
  -threshold 60% -depth 1 gray:"$work/scan.raw"
python3 - "$work/scan.raw" "$out/scanned.pdf" <<'PY'
import sys, zlib
width, height = 1240, 1754
pixels = zlib.compress(open(sys.argv[1], 'rb').read(), 9)
assert len(zlib.decompress(pixels)) == width * height // 8
w_pt, h_pt = width * 72 / 150, height * 72 / 150
content = f'q {w_pt:.2f} 0 0 {h_pt:.2f} 0 0 cm /Im0 Do Q'.encode()
objects = [
    b'<< /Type /Catalog /Pages 2 0 R >>',
    b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    f'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {w_pt:.2f} {h_pt:.2f}] '
    f'/Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>'.encode(),
    f'<< /Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace /DeviceGray '
    f'/BitsPerComponent 1 /Filter /FlateDecode /Length {len(pixels)} >>\nstream\n'.encode() + pixels + b'\nendstream',
    f'<< /Length {len(content)} >>\nstream\n'.encode() + content + b'\nendstream',
]
pdf = bytearray(b'%PDF-1.4\n')
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += f'{number} 0 obj\n'.encode() + body + b'\nendobj\n'
xref = len(pdf)
pdf += f'xref\n0 {len(objects) + 1}\n0000000000 65535 f \n'.encode()
for offset in offsets:
    pdf += f'{offset:010d} 00000 n \n'.encode()
pdf += f'trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n'.encode()
open(sys.argv[2], 'wb').write(pdf)
PY

# A PDF with its own text, written by a word processor.
cat > "$work/letter.txt" <<'TXT'
Invoice for Maria Schneider
IBAN DE89 3704 0044 0532 0130 00
Contact: maria.schneider@example.com
Anschrift: Müllerstraße 12, 80469 München
TXT
(cd "$work" && soffice --headless --convert-to pdf letter.txt >/dev/null 2>&1)
qpdf --deterministic-id "$work/letter.pdf" "$out/text.pdf"

# The same PDF locked with a user password.
qpdf --encrypt secret owner 256 -- "$out/text.pdf" "$out/locked.pdf"

# Benchmark inputs: a ten-page text PDF and one A4 page scanned at 300 dpi.
python3 - "$work/long.txt" <<'PY'
import sys
names = ['Anna Keller', 'Thomas Becker', 'Laura Fischer', 'Stefan Wagner', 'Julia Hoffmann']
lines = []
for i in range(500):
    n = names[i % len(names)]
    lines.append(f'{i + 1}. {n} sent invoice {10000 + i} on 2024-03-{i % 28 + 1:02d} to '
                 f'{n.split()[0].lower()}@example.net; Betrag {i * 7 % 1000},{i % 100:02d} EUR überwiesen.')
open(sys.argv[1], 'w').write('\n'.join(lines) + '\n')
PY
(cd "$work" && soffice --headless --convert-to pdf long.txt >/dev/null 2>&1)
qpdf --deterministic-id "$work/long.pdf" "$out/bench-text.pdf"

args=()
y=150
for i in $(seq 1 40); do
  args+=(-annotate "+200+$y" "Line $i: Payment of invoice $((4000 + i)) by Laura Fischer, IBAN DE89 3704 0044 0532 0130 $((10 + i)).")
  y=$((y + 80))
done
"$convert" -size 2480x3508 xc:white -font "$font" -pointsize 11 -density 300 -fill black "${args[@]}" \
  -threshold 60% -type bilevel -strip "$out/bench-a4-300dpi.png"

# Seeds of the fuzz targets: tiny images of each kind and the two small PDFs.
seeds="$root/fuzz/corpus/image_decode"
mkdir -p "$seeds" "$root/fuzz/corpus/pdf_text"
"$convert" -size 24x16 xc:white -font "$font" -pointsize 10 -fill black -annotate +1+12 'Ab' -strip "$work/tiny.png"
cp "$work/tiny.png" "$seeds/tiny.png"
"$convert" "$work/tiny.png" -background none -alpha set -channel A -evaluate set 50% -strip PNG32:"$seeds/tiny-alpha.png"
"$convert" "$work/tiny.png" -quality 70 -strip "$seeds/tiny.jpg"
"$convert" "$work/tiny.png" -quality 70 -interlace JPEG -strip "$seeds/tiny-progressive.jpg"
"$convert" "$work/tiny.png" -quality 50 "$seeds/tiny.heic"
cp "$out/text.pdf" "$out/scanned.pdf" "$root/fuzz/corpus/pdf_text/"

ls -l "$out"
