#!/usr/bin/env python3
"""Writes the document-import fixtures and the fuzz seeds for the ZIP and Word readers.

Text files in every encoding the importer accepts or refuses, small Word packages in
the packaging variants real writers produce, and Word documents written by LibreOffice
(made from tools/fixtures/word-table-list.html and word-export.fodt, only when soffice
is installed; otherwise the committed copies are kept). Damaged and hostile packages are built by the tests themselves.

Run from anywhere: python3 tools/make_document_fixtures.py
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "documents", "fixtures")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

W_MAIN = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W_STRICT = "http://purl.oclc.org/ooxml/wordprocessingml/main"
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

SAMPLE = "Grüße an Jana Nowak \u2013 IBAN DE89 3704 0044 0532 0130 00 \U0001F600\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text_fixtures():
    folder = os.path.join(FIXTURES, "text")
    shutil.rmtree(folder, ignore_errors=True)
    files = {
        # readable
        "utf8.txt": SAMPLE.encode("utf-8"),
        "utf8-bom.md": b"\xef\xbb\xbf" + SAMPLE.encode("utf-8"),
        "utf16le-bom.csv": b"\xff\xfe" + SAMPLE.encode("utf-16-le"),
        "utf16be-bom.tsv": b"\xfe\xff" + SAMPLE.encode("utf-16-be"),
        "utf32le-bom.log": b"\xff\xfe\x00\x00" + SAMPLE.encode("utf-32-le"),
        "utf32be-bom.json": b"\x00\x00\xfe\xff" + SAMPLE.encode("utf-32-be"),
        "upper-case.TXT": SAMPLE.encode("utf-8"),
        # refused
        "latin1.txt": SAMPLE.replace("\u2013", "-").replace("\U0001F600", "").encode("latin-1"),
        "utf16le-no-bom.txt": SAMPLE.encode("utf-16-le"),
        "utf16le-lone-surrogate.txt": b"\xff\xfe" + "ab".encode("utf-16-le") + b"\x00\xd8" + "cd".encode("utf-16-le"),
        "nul.txt": b"before\x00after\n",
        "blank.txt": b" \t\r\n\xc2\xa0\xe2\x80\xa8\n",
    }
    for name, data in files.items():
        write(os.path.join(folder, name), data)


def document_xml(paragraphs, namespace=W_MAIN):
    body = "".join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % p for p in paragraphs)
    return '%s<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body></w:document>' % (
        DECLARATION, namespace, body)


CONTENT_TYPES = (
    DECLARATION + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" ContentType="application/'
    'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = (
    DECLARATION + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    'officeDocument" Target="word/document.xml"/></Relationships>')


class Unseekable(io.RawIOBase):
    """A sink without seek, so zipfile writes sizes and CRC in data descriptors."""

    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buffer += b
        return len(b)


def package(document, compression=zipfile.ZIP_DEFLATED, streamed=False, comment=b""):
    sink = Unseekable() if streamed else io.BytesIO()
    with zipfile.ZipFile(sink, "w") as z:
        z.comment = comment
        for name, data in (("[Content_Types].xml", CONTENT_TYPES.encode()),
                           ("_rels/.rels", RELS.encode()),
                           ("word/document.xml", document)):
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return bytes(sink.buffer) if streamed else sink.getvalue()


def word_fixtures():
    folder = os.path.join(FIXTURES, "word")
    two = document_xml(["First paragraph", "Second paragraph"]).encode()
    utf16 = document_xml(["Zweiter Absatz für Jörg"]).replace('encoding="UTF-8"', 'encoding="UTF-16"')
    files = {
        "deflated.docx": package(two),
        "stored.docx": package(two, zipfile.ZIP_STORED),
        "data-descriptor.docx": package(two, streamed=True),
        "strict-namespace.docx": package(document_xml(["Strict body"], W_STRICT).encode()),
        "utf16-part.docx": package(b"\xfe\xff" + utf16.encode("utf-16-be")),
        "comment-with-signature.docx": package(two, comment=b"note PK\x05\x06 inside"),
    }
    for name, data in files.items():
        write(os.path.join(folder, name), data)


def libreoffice_fixtures():
    """Word documents written by LibreOffice itself, converted from sources in tools/fixtures."""
    soffice = shutil.which("soffice")
    conversions = (
        # a list and a table in the body, for import
        ("word-table-list.html", "HTML (StarWriter)", "libreoffice-table-list.docx"),
        # bold, italic, a list, a table, a value split over two runs, and personal data in
        # the header, the footer and the document properties, for export
        ("word-export.fodt", None, "libreoffice-export.docx"),
    )
    for source_name, infilter, target_name in conversions:
        target = os.path.join(FIXTURES, "word", target_name)
        if not soffice:
            print("soffice not found: keeping", os.path.relpath(target, ROOT))
            continue
        source = os.path.join(ROOT, "tools", "fixtures", source_name)
        with tempfile.TemporaryDirectory() as work:
            # A private profile keeps the user's LibreOffice settings out of the result.
            command = [soffice, "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless"]
            if infilter:
                command.append("--infilter=" + infilter)
            command += ["--convert-to", "docx:MS Word 2007 XML", "--outdir", work, source]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            converted = os.path.splitext(source_name)[0] + ".docx"
            shutil.copyfile(os.path.join(work, converted), target)


def fuzz_seeds():
    zips = os.path.join(CORPUS, "zip_archive")
    bodies = os.path.join(CORPUS, "word_body")
    for folder in (zips, bodies):
        shutil.rmtree(folder, ignore_errors=True)
    small = document_xml(["Hi"]).encode()
    write(os.path.join(zips, "deflated"), package(small))
    write(os.path.join(zips, "stored"), package(small, zipfile.ZIP_STORED))
    write(os.path.join(zips, "data-descriptor"), package(small, streamed=True))
    write(os.path.join(zips, "comment"), package(small, comment=b"PK\x05\x06"))

    w = 'xmlns:w="%s"' % W_MAIN
    seeds = {
        "paragraphs": document_xml(["One", "Two"]),
        "run-children": '<w:document %s><w:body><w:p><w:r><w:t>a</w:t><w:tab/><w:br/><w:cr/>'
                        '<w:noBreakHyphen/><w:softHyphen/><w:ptab/><w:t><![CDATA[b<c]]></w:t>'
                        '<w:delText>gone</w:delText></w:r></w:p></w:body></w:document>' % w,
        "table": '<w:document %s><w:body><w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>'
                 '<w:tc><w:p/></w:tc></w:tr></w:tbl></w:body></w:document>' % w,
        "text-box": '<w:document %s><w:body><w:p><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>box</w:t>'
                    '</w:r></w:p></w:txbxContent></w:pict><w:t>after</w:t></w:r></w:p></w:body></w:document>' % w,
        "strict": document_xml(["Strict"], W_STRICT),
        "entities": '<w:document %s><w:body><w:p><w:r><w:t>&amp;&lt;&#x41;&#66;</w:t></w:r></w:p>'
                    '</w:body></w:document>' % w,
    }
    for name, xml in seeds.items():
        write(os.path.join(bodies, name), xml.encode())
    write(os.path.join(bodies, "utf16"), b"\xff\xfe" + seeds["paragraphs"].encode("utf-16-le"))

    exports = os.path.join(CORPUS, "word_export")
    shutil.rmtree(exports, ignore_errors=True)
    export_seeds = {
        "split-runs": '<w:document %s><w:body><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Call Jana </w:t>'
                      '</w:r><w:r><w:rPr><w:b/><w:sz w:val="24"/></w:rPr><w:t>Nowak 030</w:t><w:tab/><w:t>1234</w:t>'
                      '</w:r></w:p><w:p><w:r><w:t>Ende</w:t></w:r></w:p></w:body></w:document>' % w,
        "table": '<w:document %s><w:body><w:tbl><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/>'
                 '</w:tblBorders></w:tblPr><w:tr><w:tc><w:tcPr><w:tcW w:w="100" w:type="dxa"/></w:tcPr><w:p><w:r>'
                 '<w:t>Anna 12</w:t></w:r></w:p></w:tc><w:tc/></w:tr><w:tr/></w:tbl><w:sectPr><w:pgSz w:w="11906"/>'
                 '</w:sectPr></w:body></w:document>' % w,
        "wrappers": '<w:document %s><w:body><w:sdt><w:sdtContent><w:p><w:hyperlink><w:r><w:t>Link 7</w:t></w:r>'
                    '</w:hyperlink><w:ins><w:r><w:rPr><w:vanish w:val="0"/></w:rPr><w:t>In</w:t></w:r></w:ins>'
                    '<w:del><w:r><w:delText>Del</w:delText></w:r></w:del><w:r><w:rPr><w:vanish/></w:rPr><w:t>Hid</w:t>'
                    '</w:r></w:p></w:sdtContent></w:sdt></w:body></w:document>' % w,
        "text-kinds": '<w:document %s><w:body><w:p><w:r><w:t>A&amp;B <![CDATA[C<D]]></w:t><w:br/><w:cr/>'
                      '<w:noBreakHyphen/><w:softHyphen/><w:t>E</w:t></w:r></w:p></w:body></w:document>' % w,
    }
    for name, xml in export_seeds.items():
        write(os.path.join(exports, name), xml.encode())
    write(os.path.join(exports, "package"), package(export_seeds["split-runs"].encode(), zipfile.ZIP_STORED))


def main():
    text_fixtures()
    word_fixtures()
    if "--no-libreoffice" not in sys.argv:
        libreoffice_fixtures()
    fuzz_seeds()


if __name__ == "__main__":
    main()
