#!/usr/bin/env python3
"""Writes the benchmark's input files into a folder (standard library only, plus ImageMagick's
`convert` for the JPEG pages and `qpdf` for the object streams):

  payslip.pdf            one payslip-like page: a header, a table of pay items, totals
  paylist_200.pdf        a 200-page pay list, one table of employees per page
  text_2000.pdf          a 2 000-page text document
  jpeg_20.pdf            20 pages, each one large JPEG image
  objstm_100k.pdf        about 100 000 objects, packed into object streams by qpdf
  text_2000_noxref.pdf   text_2000.pdf with its cross-reference table and startxref removed
  text_2000_garbage.pdf  text_2000.pdf with 4 KB of garbage before the header

  make_inputs.py FOLDER
"""
import os
import random
import subprocess
import sys
import zlib


class Writer:
    def __init__(self):
        self.objects = [None]  # by number; 0 unused

    def reserve(self):
        self.objects.append(b"")
        return len(self.objects) - 1

    def set(self, number, body):
        self.objects[number] = body if isinstance(body, bytes) else body.encode("latin-1")

    def add(self, body):
        n = self.reserve()
        self.set(n, body)
        return n

    def stream(self, dictionary, data, compress=True):
        if compress:
            data = zlib.compress(data, 6)
            dictionary += " /Filter /FlateDecode"
        return self.add(b"<<" + dictionary.encode("latin-1") + b" /Length %d>>\nstream\n" % len(data) + data +
                        b"\nendstream")

    def bytes(self, root, info):
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for n in range(1, len(self.objects)):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % n + self.objects[n] + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f\r\n" % len(self.objects)
        for o in offsets:
            out += b"%010d 00000 n\r\n" % o
        out += (b"trailer\n<</Size %d /Root %d 0 R /Info %d 0 R>>\nstartxref\n%d\n%%%%EOF\n" %
                (len(self.objects), root, info, xref))
        return bytes(out)


def text_op(x, y, size, text):
    text = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return "BT /F1 %d Tf %d %d Td (%s) Tj ET\n" % (size, x, y, text)


def document(pages, fonts=True, resources_extra=""):
    """pages: a list of (content bytes, extra page entries, extra resources)."""
    w = Writer()
    catalog, tree = w.reserve(), w.reserve()
    font = w.add("<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>")
    bold = w.add("<</Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding>>")
    kids = []
    for content, extra, resources in pages:
        c = w.stream("", content)
        kids.append(w.add("<</Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                          "/Resources <</Font <</F1 %d 0 R /F2 %d 0 R>>%s>>%s>>" %
                          (tree, c, font, bold, resources, extra)))
    w.set(tree, "<</Type /Pages /Kids [%s] /Count %d>>" % (" ".join("%d 0 R" % k for k in kids), len(kids)))
    w.set(catalog, "<</Type /Catalog /Pages %d 0 R>>" % tree)
    info = w.add("<</Producer (VelmoraBER benchmark) /Title (lockwen benchmark)>>")
    return w, catalog, info


def payslip_content(rng, name):
    s = text_op(40, 800, 14, "Fizetési jegyzék – 2026. december")
    s += text_op(40, 780, 10, "Név: %s   Adóazonosító: %010d" % (name, rng.randrange(10**9, 10**10)))
    s += "0.5 w 40 770 m 555 770 l S\n"
    y = 750
    for i in range(40):
        s += text_op(40, y, 9, "%03d  Jogcím %d" % (100 + i, i))
        s += text_op(400, y, 9, "%12d Ft" % rng.randrange(1000, 900000))
        s += "0.2 w 40 %d m 555 %d l S\n" % (y - 3, y - 3)
        y -= 16
    s += text_op(40, y - 10, 11, "Nettó kifizetés: %d Ft" % rng.randrange(200000, 900000))
    return s.encode("cp1252", "replace")


def paylist_page(rng, page):
    s = text_op(40, 810, 12, "Fizetési lista – %d. oldal" % page)
    y = 790
    for row in range(45):
        s += text_op(40, y, 8, "%05d  Dolgozó %d" % (page * 100 + row, row))
        for col in range(6):
            s += text_op(200 + col * 60, y, 8, "%9d" % rng.randrange(0, 2000000))
        s += "0.1 w 40 %d m 555 %d l S\n" % (y - 3, y - 3)
        y -= 17
    return s.encode("cp1252", "replace")


WORDS = ("munkabér adó járulék szabadság túlóra pótlék levonás kifizetés bérjegyzék munkáltató "
         "dolgozó hónap összesen alapbér prémium jutalom").split()


def text_page(rng, page):
    s = "BT /F1 10 Tf 12 TL 50 800 Td\n"
    for line in range(60):
        words = " ".join(rng.choice(WORDS) for _ in range(12))
        s += "(%d/%d %s) '\n" % (page, line, words)
    s += "ET\n"
    return s.encode("cp1252", "replace")


def make_jpeg(folder):
    path = os.path.join(folder, "image.jpg")
    # Noise does not compress: every page carries a few megabytes of image data, as a scan does.
    subprocess.run(["convert", "-size", "1800x2400", "xc:gray", "+noise", "Random", "-quality", "85", path],
                   check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(2026)

    def save(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    w, root, info = document([(payslip_content(rng, "Kovács Anna"), "", "")])
    save("payslip.pdf", w.bytes(root, info))

    w, root, info = document([(paylist_page(rng, p + 1), "", "") for p in range(200)])
    save("paylist_200.pdf", w.bytes(root, info))

    w, root, info = document([(text_page(rng, p + 1), "", "") for p in range(2000)])
    text = w.bytes(root, info)
    save("text_2000.pdf", text)
    xref = text.rindex(b"\nxref\n") + 1
    trailer = text.index(b"trailer", xref)
    cut = text[:xref] + text[trailer:]
    cut = cut[:cut.rindex(b"startxref")] + b"%%EOF\n"
    save("text_2000_noxref.pdf", cut)
    save("text_2000_garbage.pdf", bytes(rng.randrange(256) for _ in range(4096)) + text)

    jpeg = make_jpeg(folder)
    w = Writer()
    catalog, tree = w.reserve(), w.reserve()
    kids = []
    for p in range(20):
        image = w.add(b"<</Type /XObject /Subtype /Image /Width 1800 /Height 2400 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8 /Filter /DCTDecode /Length %d>>\nstream\n" % len(jpeg) + jpeg +
                      b"\nendstream")
        content = w.stream("", b"q 595 0 0 842 0 0 cm /Im1 Do Q\n")
        kids.append(w.add("<</Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                          "/Resources <</XObject <</Im1 %d 0 R>>>>>>" % (tree, content, image)))
    w.set(tree, "<</Type /Pages /Kids [%s] /Count 20>>" % " ".join("%d 0 R" % k for k in kids))
    w.set(catalog, "<</Type /Catalog /Pages %d 0 R>>" % tree)
    save("jpeg_20.pdf", w.bytes(catalog, w.add("<</Title (Scans)>>")))

    # 2 000 pages with 48 link annotations each: about 100 000 objects, then packed by qpdf.
    w = Writer()
    catalog, tree = w.reserve(), w.reserve()
    kids = []
    for p in range(2000):
        page = w.reserve()
        annots = []
        for a in range(48):
            annots.append(w.add("<</Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0] "
                                "/A <</S /URI /URI (https://example.com/%d/%d)>>>>" %
                                (40, 40 + a * 15, 200, 52 + a * 15, p, a)))
        content = w.stream("", text_op(40, 800, 10, "Oldal %d" % (p + 1)).encode("latin-1"))
        w.set(page, "<</Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R /Annots [%s]>>" %
              (tree, content, " ".join("%d 0 R" % x for x in annots)))
        kids.append(page)
    w.set(tree, "<</Type /Pages /Kids [%s] /Count %d>>" % (" ".join("%d 0 R" % k for k in kids), len(kids)))
    w.set(catalog, "<</Type /Catalog /Pages %d 0 R>>" % tree)
    plain = os.path.join(folder, "objstm_plain.pdf")
    with open(plain, "wb") as f:
        f.write(w.bytes(catalog, w.add("<</Title (Objects)>>")))
    subprocess.run(["qpdf", "--object-streams=generate", plain, os.path.join(folder, "objstm_100k.pdf")], check=True)
    os.unlink(plain)


if __name__ == "__main__":
    main()
