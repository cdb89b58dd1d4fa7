"""Playing a song: the time advances, the lyric line follows the song, bullets
fly, the position slider seeks; a vote and a bullet after signing in; the
copied link opens a page."""

import subprocess
import urllib.error
import urllib.request

from .steps import (DEMO_MOBILE, SeededData, expect, open_first_song, pass_intro, seconds_shown, seek_with_slider,
                    sign_in)

# Bullets the journey gives the song, early enough to fly while it plays.
BULLETS = [("第一颗弹幕飞过", 7000), ("第二颗弹幕飞过", 8000), ("第三颗弹幕飞过", 9000)]


def action_row(screen):
    """The vote, share and more buttons under the player, left to right."""
    share = screen.wait_for("push button", name="分享")
    row = share.center()[1]
    return [child for child in share.parent().children() if child.role == "push button" and child.center()[1] == row]


def vote_button(screen):
    buttons = sorted(action_row(screen), key=lambda widget: widget.center()[0])
    return buttons[0]


def playing(session, song_id):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("the time shown advances while the song plays"):
        first = screen.wait_until(lambda: seconds_shown(screen) is not None and (seconds_shown(screen),),
                                  "the song's time")[0]
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= first + 2, f"the time to pass {first + 2} s")
    with session.step("the lyric line follows the song"):
        lines = set(data.lyric_lines(song_id))
        expect(len(lines) >= 2, f"the seeded song {song_id} has too few lyric lines: {lines}")
        shown = screen.wait_until(lambda: _lyric_shown(screen, lines), "a lyric line of the song")
        screen.wait_until(lambda: (_lyric_shown(screen, lines) or shown) != shown,
                          f"the lyric line after {shown!r}", seconds=30)
    with session.step("the song's bullets fly across the player"):
        _flies_left(screen, {text for text, _ in BULLETS}, seconds=40)
    with session.step("dragging the position slider back seeks the song there; the lyric line follows"):
        if screen.find("push button", name="播放"):  # the song ended meanwhile
            screen.tap("push button", name="播放")
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= 5, "the song to play past 00:05")
        seek_with_slider(screen, 0.1)
        screen.wait_until(lambda: (seconds := seconds_shown(screen)) is not None and seconds <= 3,
                          "the time to go back to the song's start")
        first = data.lyric_lines(song_id)[0]
        screen.wait_until(lambda: _lyric_shown(screen, {first}), f"the first lyric line {first!r} again")
        screen.wait_for("push button", name="暂停")


def _flies_left(screen, texts, seconds):
    """Waits for a bullet with one of the texts to show and move left."""
    bullet = screen.wait_until(lambda: next(iter([w for w in screen.all("label") if w.name in texts]), None),
                               f"a bullet of {sorted(texts)}", seconds=seconds)
    start = bullet.center()[0]
    screen.wait_until(lambda: _still_there(bullet) and bullet.center()[0] < start - 20,
                      f"the bullet {bullet.name!r} to fly left")


def _lyric_shown(screen, lines):
    for label in screen.all("label"):
        if label.name in lines:
            return label.name
    return None


def _still_there(widget):
    try:
        return widget.showing()
    except Exception:
        return False


def voting_and_bullet_signed_in(session, song_id):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("voting signed out asks to sign in"):
        screen.click(vote_button(screen))
        screen.wait_for("label", name="注册 / 登陆")
    with session.step("signing in with the demo number returns to the song"):
        sign_in(session, DEMO_MOBILE)
        screen.wait_gone("label", name="注册 / 登陆")
        screen.wait_for("push button", name="分享")
    with session.step("a vote counts once on the page and at the service"):
        before = data.votes_of(song_id)
        shown = int(vote_button(screen).name)
        screen.click(vote_button(screen))
        screen.wait_until(lambda: vote_button(screen).name == str(shown + 1), f"the vote count to show {shown + 1}")
        screen.wait_until(lambda: data.votes_of(song_id) == before + 1, "the service to count the vote")
    with session.step("a bullet sent signed in, with the song paused, reaches the service"):
        # Paused, the page keeps the sent bullet waiting beyond the player's
        # edge until the song plays again.
        if screen.find("push button", name="暂停"):
            screen.tap("push button", name="暂停")
        screen.wait_for("push button", name="播放")
        text = "旅途中的弹幕"
        field = screen.tap("text", name="点击输入弹幕...")
        screen.type_into(field, text)
        screen.tap("push button", name="发射")
        screen.wait_until(lambda: text in data.bullets_of(song_id), "the service to keep the bullet")
        screen.wait_until(lambda: field.text() == "", "the bullet field to empty once sent")
        expect(screen.find("label", name=text) is None, "the sent bullet flew while the song was paused")
    with session.step("the first click after sending a bullet is not swallowed: the song plays and it flies"):
        screen.tap("push button", name="播放")
        screen.wait_for("push button", name="暂停", seconds=5)
        _flies_left(screen, {text}, seconds=10)


def copied_link_opens(session):
    screen = session.screen
    with session.step("the copied link of the song opens a page"):
        screen.tap("push button", name="分享")
        screen.tap("push button", name="复制链接")
        link = screen.wait_until(_clipboard_link, "a link on the clipboard")
        expect(link.startswith(session.server.web_base + "/song/"), f"the copied link {link!r}")
        try:
            status = urllib.request.urlopen(link, timeout=10).status
        except urllib.error.HTTPError as error:
            status = error.code
        expect(status == 200, f"the copied link {link} answers {status}")


def _clipboard_link():
    read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
    text = read.stdout.strip()
    return text if text.startswith("http") else None


def run(session):
    data = SeededData(session.server)
    song_id, _ = data.top_recommended_song()
    data.add_bullets(song_id, "user02", BULLETS)
    pass_intro(session)
    with session.step("a double click on the top song of home opens its page"):
        open_first_song(session, clicks=2)
    playing(session, song_id)
    voting_and_bullet_signed_in(session, song_id)
    copied_link_opens(session)
    with session.step("back from the song page leads home: the double click opened the page once"):
        screen = session.screen
        screen.tap("push button", name="返回")
        screen.wait_for("push button", name="创作歌曲")
        expect(screen.find("push button", name="分享") is None, "a second song page lay under the first")
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
