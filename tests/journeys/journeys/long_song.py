"""A song of full length, made as a person makes one: the demo account picks
the full-length tune with the fewest lines and a singer, writes new words under
every line, hears a few lines sung, keeps a draft and reopens it, adds a cover,
hears the whole song, publishes it and finds it on "最新"; it plays it, seeks
past three minutes and the lyric line follows; the song's shared page in a
browser holds every line."""

import html.parser
import re
import subprocess

from gi.repository import Atspi

from .create_song import SONG_NAME, WORDS, hear_line, leave_with_draft, lyric_fields, publish, reopen_and_cover
from .steps import SeededData, expect, pass_intro, seconds_shown, seek_with_slider, sign_in_demo

_FOCUSED = 1 << int(Atspi.StateType.FOCUSED)


def shortest_full_length_tune(data):
    """(name, line count) of the tune of three minutes or more with the fewest lines."""
    tunes = data.query("SELECT name, lrc FROM tunes WHERE duration_ms >= 180000")
    expect(tunes, "the seed holds no tune of three minutes or more")
    return min(((name, len(lrc.splitlines())) for name, lrc in tunes), key=lambda tune: tune[1])


def choose_tune_and_singer(session, tune, lines):
    screen = session.screen
    singer = SeededData(session.server).query("SELECT name FROM singers ORDER BY id LIMIT 1")[0][0]
    with session.step(f"the full-length tune {tune} is among the newest tunes; picking it and {singer} opens the editor"):
        screen.tap("push button", name="创作歌曲")
        screen.wait_for("label", name="选择歌曲")
        screen.tap("push button", name="最新")
        screen.tap("label", name=tune)
        screen.wait_for("label", name="选择歌手")
        screen.tap("label", name=singer)
        screen.wait_for("label", name="修改歌词")
        screen.wait_for(name=f"已完成 0/{lines}")


def completed(screen, total):
    label = screen.find(contains="已完成 ")
    found = label and re.fullmatch(rf"已完成 (\d+)/{total}", label.name)
    return int(found.group(1)) if found else None


def focused_field(screen):
    """The line field that has the keyboard, when it shows inside the window."""
    return next((field for field in lyric_fields(screen) if field.states() & _FOCUSED), None)


def write_every_line(session, total):
    """Types words into the first line; each completed line hands the
    keyboard to the next one, which must come into view to be typed into."""
    screen = session.screen
    with session.step(f"new words under all {total} lines, each line in view as the keyboard reaches it"):
        screen.click(screen.wait_until(lambda: lyric_fields(screen), "the lines of the tune")[0])
        used, done = 0, 0
        while done < total:
            field = screen.wait_until(lambda: focused_field(screen), f"the line after {done} complete lines in view")
            words = "".join(WORDS[(used + i) % len(WORDS)] for i in range(len(field.name)))
            used += len(field.name)
            screen.type_into(field, words)
            done = screen.wait_until(lambda: (count := completed(screen, total)) and count > done and count,
                                     f"more than {done} complete lines")


def hear_a_few_lines(session):
    screen = session.screen
    fields = lyric_fields(screen)
    hear_line(session, fields[-1], "the last line in view")
    hear_line(session, fields[len(fields) // 2], "a line further up")


def play_past_three_minutes(session):
    screen = session.screen
    data = SeededData(session.server)
    song_id, lrc = data.query("SELECT id, lrc FROM songs WHERE name = ?", SONG_NAME)[0]
    timed = [(float(start), words) for start, words in re.findall(r"^\[([\d.]+) [^\]]*\](.*)$", lrc, re.M)]
    with session.step("seeking the new song past three minutes: the time and the lyric line go there"):
        length = screen.wait_until(lambda: _length_shown(screen), "the song's length")
        expect(length > 190, f"the song lasts {length} s")
        seek_with_slider(screen, 190 / length)
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= 185, "the time to pass 03:05")
        screen.wait_until(lambda: _line_shown(screen, timed, seconds_shown(screen) or 0),
                          "the lyric line sung at the time shown")
    with session.step("the lyric line moves on with the song"):
        shown = screen.wait_until(lambda: _line_shown(screen, timed, seconds_shown(screen) or 0), "a lyric line")
        screen.wait_until(lambda: (now := _line_shown(screen, timed, seconds_shown(screen) or 0)) and now != shown,
                          f"the line after {shown!r}", seconds=30)
    return song_id, [words for _, words in timed]


def _length_shown(screen):
    label = next((label for label in screen.all("label") if re.fullmatch(r"\d\d:\d\d/\d\d:\d\d", label.name)), None)
    if label is None:
        return None
    minutes, seconds = label.name.split("/")[1].split(":")
    return int(minutes) * 60 + int(seconds) or None


def _line_shown(screen, timed, at):
    """The words on screen when they are those of the line sung at `at` or just before (the label
    follows the player a tick behind the time label)."""
    started = [words for start, words in timed if start <= at + 1]
    recent = set(started[-2:])
    return next((label.name for label in screen.all("label") if label.name in recent), None)


class _LyricItems(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.items, self._inside = [], 0

    def handle_starttag(self, tag, attributes):
        if tag == "ol" and ("class", "lyrics") in attributes:
            self._inside = 1
        elif tag == "li" and self._inside:
            self.items.append("")

    def handle_endtag(self, tag):
        if tag == "ol":
            self._inside = 0

    def handle_data(self, data):
        if self._inside and self.items:
            self.items[-1] += data


def share_page_holds_every_line(session, song_id, lines):
    with session.step(f"the song's shared page in headless Chromium lists all {len(lines)} lines"):
        link = f"{session.server.web_base}/song/{song_id}"
        shown = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", link],
                               capture_output=True, text=True, timeout=60)
        expect(shown.returncode == 0, f"chromium could not show {link}: {shown.stderr[-500:]}")
        page = _LyricItems()
        page.feed(shown.stdout)
        expect([item.strip() for item in page.items] == lines,
               f"the page lists {len(page.items)} lines, not the song's {len(lines)}: {page.items[:5]}...")


def run(session):
    pass_intro(session)
    sign_in_demo(session)
    tune, lines = shortest_full_length_tune(SeededData(session.server))
    choose_tune_and_singer(session, tune, lines)
    write_every_line(session, lines)
    hear_a_few_lines(session)
    cell = leave_with_draft(session, tune)
    reopen_and_cover(session, cell, lines)
    publish(session)
    song_id, words = play_past_three_minutes(session)
    share_page_holds_every_line(session, song_id, words)
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
