"""Steps that several journeys take: passing the intro, opening a song from
home, signing in by SMS, and reading the seeded service's data."""

import os
import re
import sqlite3
import subprocess

from harness.failure import JourneyFailure

INTRO_PAGES = 5
DEMO_MOBILE = "13800000000"


def intro_page(screen, page):
    """Waits until the intro shows the page and has come to rest on it: a drag
    that starts while the pages still glide only stops them."""
    control = screen.wait_for("filler", name=f"第 {page} 页，共 {INTRO_PAGES} 页")
    screen.wait_until(lambda: _intro_offset(screen) == page - 1, f"the intro to come to rest on page {page}")
    return control


def _intro_offset(screen):
    """How many pages the intro's strip of pages is scrolled, None between pages."""
    x, _, width, _ = screen.window().box()
    strip_width = (INTRO_PAGES + 1) * width  # the pages and the empty one past the end
    for strip in screen.all("filler", showing=False):
        strip_x, _, found_width, _ = strip.box()
        if found_width == strip_width:
            moved = x - strip_x
            return moved // width if moved % width == 0 else None
    return None


def swipe_left(screen):
    x, y, width, height = screen.window().box()
    middle = y + height // 2
    screen.drag((x + width * 4 // 5, middle), (x + width // 5, middle))


def pass_intro(session):
    screen = session.screen
    with session.step("the intro is dragged through to home"):
        for page in range(1, INTRO_PAGES + 1):
            intro_page(screen, page)
            swipe_left(screen)
        screen.wait_gone("filler", contains=f"页，共 {INTRO_PAGES} 页")


def grid_cells(screen):
    """The song cells on screen, top left first: (title label, tune label) pairs."""
    tunes = screen.all("label", contains="原曲/")
    cells = []
    for tune in tunes:
        labels = [child for child in tune.parent().children() if child.role == "label"]
        if len(labels) >= 2:
            cells.append((labels[0], tune))
    cells.sort(key=lambda pair: tuple(reversed(pair[1].center())))
    return cells


def open_first_song(session, clicks=1):
    """Opens the top left song of home with `clicks` clicks in a row; returns its title."""
    screen = session.screen
    cells = screen.wait_until(lambda: grid_cells(screen), "song cells on home")
    title = cells[0][0].name
    screen.click(cells[0][0], clicks)
    screen.wait_for("label", contains="/00:")
    return title


def seconds_shown(screen):
    """The song page's elapsed seconds, None while it shows no time."""
    found = next((found for label in screen.all("label")
                  if (found := re.fullmatch(r"(\d+):(\d+)/\d+:\d+", label.name))), None)
    return int(found.group(1)) * 60 + int(found.group(2)) if found else None


def seek_with_slider(screen, fraction):
    """Drags the shown position slider's thumb to the fraction of its track, as a person seeks."""
    slider = screen.wait_for("slider")
    x, y, width, height = slider.box()
    middle = y + height // 2
    screen.drag((x + round(slider.fraction() * (width - 1)), middle), (x + round(fraction * (width - 1)), middle))


PICTURE = "picture.png"


def choose_picture(session, open_chooser):
    """Puts a small square picture in the home folder (where the picture
    chooser opens), opens the chooser with open_chooser(), picks the picture by
    its file name and takes the square edit as it is."""
    screen = session.screen
    path = os.path.join(session.home, PICTURE)
    subprocess.run(["convert", "-size", "96x96", "gradient:#3080ff-#ff8030", path], check=True, timeout=30)
    open_chooser()
    name_field = screen.wait_until(lambda: _file_name_field(screen), "the picture chooser's file name field")
    screen.wait_until(lambda: screen.all(name=PICTURE, showing=False), "the picture in the chooser's list")
    screen.click(name_field)
    screen.key("ctrl+a", "BackSpace")
    screen.wait_until(lambda: name_field.text() == "", "the file name field to empty")
    screen.type_into(name_field, PICTURE)
    screen.key("Return")
    screen.wait_gone("dialog", contains="选择图片")
    # The square edit follows; the picture is taken as it is framed.
    screen.tap("push button", name="选取")
    screen.wait_gone("push button", name="选取")


def _file_name_field(screen):
    chooser = screen.find("dialog", contains="选择图片")
    fields = screen.within(chooser, "text") if chooser else []
    return fields[0] if fields else None


def stored_mobile(mobile):
    """A number as the service keeps it: with its country code (the sign-in screen's default, China)."""
    return f"+86 {mobile}"


def sign_in(session, mobile):
    """On the sign-in screen: types the number, asks for a code, types the
    code the service logged and submits."""
    screen = session.screen
    screen.tap("text", name="输入手机号码")
    screen.type_text(mobile)
    logged = session.server.log_size()
    screen.tap("push button", name="获取验证码")
    code = session.server.sms_code(mobile, newer_than=logged)
    screen.tap("text", name="输入验证码")
    screen.type_text(code)
    screen.tap("push button", name="提交")


def sign_in_demo(session):
    """From home: the own tab's sign-in with the demo number, back to home."""
    screen = session.screen
    with session.step("the demo account signs in"):
        screen.tap("push button", name="我的")
        screen.wait_for("label", name="注册 / 登陆")
        sign_in(session, DEMO_MOBILE)
        screen.wait_gone("label", name="注册 / 登陆")
        screen.wait_for("push button", name="创作歌曲")


class SeededData:
    """Reads the service's database (the journey's own copy) for what the screens should show."""

    def __init__(self, server):
        self.path = f"{server.data_dir}/tunora.db"

    def query(self, sql, *arguments):
        with sqlite3.connect(self.path, timeout=10) as database:
            return database.execute(sql, arguments).fetchall()

    def top_recommended_song(self):
        return self.query("SELECT id, name FROM songs ORDER BY recommend_value DESC LIMIT 1")[0]

    def lyric_lines(self, song_id):
        lrc = self.query("SELECT lrc FROM songs WHERE id = ?", song_id)[0][0] or ""
        return [re.sub(r"^\[[^\]]*\]", "", line).strip() for line in lrc.splitlines() if line.strip()]

    def add_bullets(self, song_id, owner_id, bullets):
        """Bullets (text, milliseconds into the song) for a song that has none seeded."""
        with sqlite3.connect(self.path, timeout=10) as database:
            for index, (text, milliseconds) in enumerate(bullets):
                database.execute(
                    "INSERT INTO bullets (id, song_id, owner_id, content, timepoint, create_time) "
                    "VALUES (?, ?, ?, ?, ?, strftime('%s','now'))",
                    (f"journey-{song_id}-{index}", song_id, owner_id, text, milliseconds))

    def bullets_of(self, song_id):
        return [row[0] for row in self.query("SELECT content FROM bullets WHERE song_id = ?", song_id)]

    def votes_of(self, song_id):
        return self.query("SELECT COUNT(*) FROM votes WHERE song_id = ?", song_id)[0][0]


def expect(condition, message):
    if not condition:
        raise JourneyFailure(message)
