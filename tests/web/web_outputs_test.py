"""The web page and the Atom feed of the news, checked with what Debian ships: the page by tidy
and in headless Chromium (each <pre> compared cell by cell with the ANSI interpreter's cells of
the same file, at a desktop's width and at a phone's 400 px), the feed by xmllint and feedparser
(compared with `dezidu list --json` and the plain news file).

    web_outputs_test.py DEZIDU ANSI_GRID [TEST...]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp_browser  # noqa: E402

DEZIDU = ANSI_GRID = None

# The 16 PC colours as the page draws them, and ANSI's colour numbers of the first eight.
PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]
BLANKS = (0x00, 0x20, 0xFF)
FULL, UPPER, LOWER, LEFT, RIGHT = 0xDB, 0xDF, 0xDC, 0xDD, 0xDE
SHADES = (0xB0, 0xB1, 0xB2)


def sgr(fg, bg, blink=False):
    codes = ["0", "1" if fg > 7 else "22", "3%d" % ANSI_OF_PC[fg % 8], "4%d" % ANSI_OF_PC[bg % 8]]
    if blink:
        codes.append("5")
    return b"\x1b[" + ";".join(codes).encode() + b"m"


def hand_made_ansi():
    """Old news drawn by hand: every colour on every background, blocks, lines, blink, symbols."""
    out = b"\x1b[0mOld news, drawn by hand:\r\n"
    for bg in range(8):
        for fg in range(16):
            out += sgr(fg, bg) + bytes([0x41 + fg, FULL, UPPER, LOWER, LEFT])
        out += b"\x1b[0m\r\n"
    for bg in range(8):
        out += sgr(15 - bg, bg) + bytes([RIGHT, 0x23, 0xB0, 0xB1, 0xB2, 0xC5, 0xC4, 0xB3]) * 10
    out += b"\x1b[0m"  # that row is 80 cells: the next glyph opens the next row itself
    out += sgr(14, 1) + b"\xc9" + b"\xcd" * 20 + b"\xbb" + sgr(7, 0) + b" " + sgr(12, 4, blink=True) + b"Blink!"
    out += sgr(10, 0, blink=True) + b" \xdb\xdb " + b"\x1b[0m\r\n"
    out += sgr(14, 1) + b"\xba" + b" " * 20 + b"\xba" + b"\x1b[0m  " + bytes(range(1, 7)) + b"\x0b\x0c\x0e\x0f"
    out += bytes([0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1c, 0x1d, 0x1e, 0x1f, 0x7f])
    out += b" <&> \x80\x81\x82\xe0\xe1\xe2\xf0\xf1\xfe\r\n"
    out += sgr(14, 1) + b"\xc8" + b"\xcd" * 20 + b"\xbc" + sgr(0, 7) + b" black on grey " + sgr(7, 6) + b" " * 20
    out += b"\x1b[0m\r\n"
    return out


BULLETINS = [
    ("Board opens", "We are online.\n\nCall 555-0199, any time.\n"),
    ("New <modem> & more", "A 28.8k modem on line 2: █▀▄▌▐ ░▒▓\n┌──┬──┐ é à ü\n"),
    ("Maintenance, 02:00", "The board goes down at 02:00.\nBack at 03:00.\n  -- the sysop\n"),
]


def run(args, cwd, input_bytes=None):
    result = subprocess.run(args, cwd=cwd, input=input_bytes, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.decode()))
    return result.stdout


class NewsFolder:
    """A board's folder: old news by hand, three bulletins posted over it, the page and feed exported."""

    def __init__(self, ice=False, entries=2):
        self.path = tempfile.mkdtemp(prefix="dezidu-web-")
        more = "board = The \x8e Pit\r\nurl = https://bbs.example.org/news.html\r\nentries = %d\r\n" % entries
        if ice:
            more += "ice = on\r\n"
        self.write("dezidu.cfg", b"=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n" + more.encode("latin-1"))
        self.write("NEWS.TXT", b"Old news, written by hand.\r\n")
        self.write("NEWS.ANS", hand_made_ansi())
        for subject, body in BULLETINS:
            run([DEZIDU, "post", "-s", subject, "-"], self.path, body.encode())
        run([DEZIDU, "export", "--html", "page.html", "--feed", "feed.xml"], self.path)

    def write(self, name, data):
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def grid_of(path, ice):
    """The interpreter's rows: lists of (byte, attribute)."""
    out = subprocess.run([ANSI_GRID] + (["--ice"] if ice else []) + [path], stdout=subprocess.PIPE, check=True).stdout
    rows = []
    for line in out.decode().split():
        rows.append([(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, len(line), 4)])
    return rows


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


class PageChecks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = NewsFolder()
        cls.ice_folder = NewsFolder(ice=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.remove()
        cls.ice_folder.remove()

    def test_tidy_finds_nothing_wrong(self):
        for folder in (self.folder, self.ice_folder):
            result = subprocess.run(["tidy", "-e", "-q", folder.file("page.html")], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            self.assertEqual(result.returncode, 0, result.stdout.decode())
            self.assertEqual(result.stdout.decode().strip(), "")

    def test_the_page_draws_every_cell_as_the_interpreter_does(self):
        for folder, ice in ((self.folder, False), (self.ice_folder, True)):
            for width in (1024, 400):
                with self.subTest(ice=ice, width=width):
                    self.compare_in_browser(folder, ice, width)

    def test_blink_blinks_unless_the_reader_asks_for_less_motion(self):
        with cdp_browser.Browser(1024, 800) as browser:
            browser.open(self.folder.file("page.html"))
            names = browser.evaluate("[...document.querySelectorAll('.k')].map(e => getComputedStyle(e).animationName)")
            self.assertTrue(names)
            self.assertEqual(set(names), {"k"})
            browser.reduce_motion(True)
            names = browser.evaluate("[...document.querySelectorAll('.k')].map(e => getComputedStyle(e).animationName)")
            self.assertEqual(set(names), {"none"})
        with cdp_browser.Browser(1024, 800) as browser:
            browser.open(self.ice_folder.file("page.html"))
            self.assertEqual(browser.evaluate("document.querySelectorAll('.k').length"), 0)

    # Where each row and each of its characters lie, as the browser laid them out (CSS pixels,
    # from the <pre>'s top left corner): the cells are compared where the page put them.
    LAYOUT = """(() => {
        const pres = [...document.querySelectorAll('pre')].map(p => {
            const box = p.getBoundingClientRect();
            // Rows are the lines of the <pre>'s text.
            const rows = [{xs: []}];
            const walk = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
            for (let n; (n = walk.nextNode());) {
                for (let i = 0; i < n.length; i++) {
                    if (n.data[i] === '\\n') {
                        rows.push({xs: []});
                        continue;
                    }
                    const g = document.createRange();
                    g.setStart(n, i);
                    g.setEnd(n, i + 1);
                    rows[rows.length - 1].xs.push(g.getBoundingClientRect().left - box.left);
                }
            }
            // As the browser laid the lines out: all of one height, which it rounds to its own units.
            rows.forEach((row, r) => {
                row.height = box.height / rows.length;
                row.top = r * row.height;
            });
            return {x: box.left + scrollX, y: box.top + scrollY, w: box.width, h: box.height, rows};
        });
        return {pres, scrollWidth: document.documentElement.scrollWidth,
                clientWidth: document.documentElement.clientWidth,
                font: document.fonts.check('16px "DejaVu Sans Mono"'),
                headings: [...document.querySelectorAll('article h2')].map(h => h.textContent)};
    })()"""

    def compare_in_browser(self, folder, ice, width):
        grid = grid_of(folder.file("NEWS.ANS"), ice)
        with cdp_browser.Browser(width, 900) as browser:
            browser.reduce_motion(True)
            browser.open(folder.file("page.html"))
            layout = browser.evaluate(self.LAYOUT)
            self.assertTrue(layout["font"], "DejaVu Sans Mono is not there to draw the page")
            self.assertLessEqual(layout["scrollWidth"], layout["clientWidth"], "the page scrolls sideways")
            self.assertEqual(layout["headings"][0][:len("Maintenance, 02:00, ")], "Maintenance, 02:00, ")
            self.assertEqual(len(layout["pres"]), len(BULLETINS) + 1)
            shown = sum(len(p["rows"]) for p in layout["pres"])
            # The page leaves out only empty rows at the end.
            for row in grid[shown:]:
                self.assertTrue(all(cell == (0x20, 0x07) for cell in row))
            failures = []
            first = 0
            for pre in layout["pres"]:
                image = browser.screenshot(pre["x"], pre["y"], pre["w"], pre["h"])
                scale = image.width / pre["w"]
                for r, placed in enumerate(pre["rows"]):
                    cells = grid[first + r]
                    failures += self.compare_row(image, scale, pre["w"], placed, cells, ice, first + r + 1)
                first += len(pre["rows"])
            self.assertEqual(len(failures), 0, "\n".join(failures[:40]))

    def compare_row(self, image, scale, width, placed, cells, ice, row):
        failures = []
        advance = width / 80
        xs = placed["xs"]
        # Columns that line up from row to row, within a tenth of a column.
        if xs and abs(xs[-1] - (len(xs) - 1) * advance) > 0.1 * advance:
            failures.append("row %d: its cells do not stand in their columns: %s" % (row, xs[-1:]))
        for c, (ch, attr) in enumerate(cells):
            fg, bg = attr & 15, (attr >> 4) & 7
            if ice and attr & 0x80:
                bg += 8
            ink, paper = PALETTE[fg], PALETTE[bg]
            left = xs[c] if c < len(xs) else c * advance
            right = xs[c + 1] if c + 1 < len(xs) else left + advance
            top, bottom = placed["top"], placed["top"] + placed["height"]
            where = "row %d, column %d (byte %02x attr %02x)" % (row, c + 1, ch, attr)

            def at(fx, fy):
                return image.at((left + fx * (right - left)) * scale, (top + fy * (bottom - top)) * scale)

            # Two device pixels and a half in from each edge (the browser puts the edges of
            # backgrounds on whole pixels): a gap between cells shows there.
            inset_x, inset_y = 2.5 / ((right - left) * scale), 2.5 / ((bottom - top) * scale)
            corners = [(inset_x, inset_y), (1 - inset_x, inset_y), (inset_x, 1 - inset_y), (1 - inset_x, 1 - inset_y)]

            def expect(fx, fy, colour, what):
                got = at(fx, fy)
                if distance(got, colour) > 24:
                    failures.append("%s: %s is %s, not %s" % (where, what, got, colour))

            if ch == FULL:
                for fx, fy in corners + [(0.5, 0.5)]:
                    expect(fx, fy, ink, "the full block")
                continue
            if ch in (UPPER, LOWER, LEFT, RIGHT):
                for fx, fy in corners:
                    filled = {UPPER: fy < 0.5, LOWER: fy > 0.5, LEFT: fx < 0.5, RIGHT: fx > 0.5}[ch]
                    expect(fx, fy, ink if filled else paper, "the half block")
                continue
            if ch in BLANKS:
                for fx, fy in corners:
                    expect(fx, fy, paper, "the background")
                continue
            # A glyph: a quarter of its cell or more has the background's colour (a shade is
            # dots of both, blended on a small screen: not counted), and somewhere a pixel has
            # the glyph's colour.
            samples = [at((x + 0.5) / 10, (y + 0.5) / 20) for x in range(10) for y in range(20)]
            near_paper = sum(1 for s in samples if distance(s, paper) <= 12)
            if ch not in SHADES and near_paper < len(samples) // 4:
                failures.append("%s: the background is not %s (%d of %d pixels)" % (where, paper, near_paper, len(samples)))
            if ink == paper:
                continue
            # Every pixel of the cell. Where a cell is less than 16 pixels wide, a thin stroke is
            # blended with the paper, and the inkiest has only to be more ink than paper.
            pixels = [image.at(x, y) for x in range(int(left * scale), int(right * scale) + 1)
                      for y in range(int(top * scale), int(bottom * scale) + 1)]
            small = (right - left) * scale < 16
            if not any(distance(p, ink) <= (distance(p, paper) if small else 40) for p in pixels):
                failures.append("%s: no pixel of the glyph's colour %s" % (where, ink))
        return failures


def plain_bulletins(plain):
    """(subject, date, body) of each bulletin of the plain file, read by its block's form."""
    lines = plain.split(b"\r\n")
    found = []
    i = 0
    while i + 5 < len(lines) and len(lines[i]) == 79 and lines[i + 2].startswith(b"Subject : "):
        subject = lines[i + 2][len(b"Subject : "):]
        date = lines[i + 3][len(b"Date    : "):]
        end = lines.index(b"Posted with Dezidu", i)
        body = lines[i + 5:end - 1]
        found.append((subject.decode("cp437"), date.decode(), "\n".join(b.decode("cp437") for b in body)))
        i = end + 1
    return found


class FeedChecks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = NewsFolder(entries=2)

    @classmethod
    def tearDownClass(cls):
        cls.folder.remove()

    def test_xmllint_finds_it_well_formed(self):
        subprocess.run(["xmllint", "--noout", self.folder.file("feed.xml")], check=True)

    def test_feedparser_reads_the_newest_bulletins_as_list_and_the_plain_file_have_them(self):
        import feedparser
        feed = feedparser.parse(self.folder.file("feed.xml"))
        self.assertFalse(feed.bozo, feed.get("bozo_exception"))
        self.assertEqual(feed.feed.title, "The \u00c4 Pit")
        listed = json.loads(run([DEZIDU, "list", "--json"], self.folder.path))
        plain = plain_bulletins(self.folder.read("NEWS.TXT"))
        self.assertEqual(len(listed), len(BULLETINS))
        self.assertEqual(len(plain), len(BULLETINS))
        self.assertEqual(len(feed.entries), 2)  # entries = 2
        self.assertEqual(feed.feed.updated[:10], listed[0]["date"])
        atom = "{http://www.w3.org/2005/Atom}"
        exact = {e.find(atom + "id").text: e.find(atom + "content").text
                 for e in ElementTree.parse(self.folder.file("feed.xml")).getroot().iter(atom + "entry")}
        ids = set()
        for entry, item, (subject, date, body) in zip(feed.entries, listed, plain):
            self.assertEqual(entry.title, item["subject"])
            self.assertEqual(entry.title, subject)
            self.assertEqual(entry.updated[:10], item["date"])
            self.assertEqual(entry.content[0].type, "text/plain")
            # feedparser trims the text at both ends; the feed itself holds it whole.
            self.assertEqual(entry.content[0].value, body.strip())
            self.assertEqual(exact[entry.id], body)
            self.assertEqual(len(body.split("\n")), item["lines"])
            self.assertTrue(entry.id.startswith("tag:the-pit," + item["date"] + ":n"), entry.id)
            self.assertEqual(entry.link, "https://bbs.example.org/news.html#" + entry.id.rsplit(":", 1)[1])
            ids.add(entry.id)
        self.assertEqual(len(ids), 2)
        # Each entry links to its article on the page.
        page = self.folder.read("page.html").decode()
        for entry in feed.entries:
            self.assertIn('<article id="%s">' % entry.link.split("#")[1], page)


def main():
    global DEZIDU, ANSI_GRID
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    DEZIDU, ANSI_GRID = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    program = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
