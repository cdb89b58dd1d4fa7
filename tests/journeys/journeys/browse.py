"""Browsing: a home banner opens its event page, and a song's information
opens its tune's page, its singer's page and a tag's song list; each shows
what the service holds for it, and going back returns to where it came from."""

from harness.failure import JourneyFailure

from .steps import SeededData, expect, grid_cells, open_first_song, pass_intro

# The width of one Chinese character and of anything narrower (digits, "/",
# spaces) in the song information's line, in pixels, for finding a name in it.
WIDE, NARROW = 14, 5


def position_of(label, part):
    """Where `part` of a one-line label's text starts, its first character's middle."""
    text = label.name
    index = text.index(part)
    x, y, _, height = label.box()
    before = sum(WIDE if ord(c) > 0x2E80 else NARROW for c in text[:index])
    return x + before + WIDE // 2, y + height // 2


def tap_in_song_line(session, part, opened, what, tries=2):
    """Taps `part` of the song information's line and waits for what it opens.
    The song's own answer can land while the finger is down: the page lays its
    rows out afresh, which ends the press, and nothing opens; a person who sees
    the song page still there taps again."""
    screen = session.screen
    for _ in range(tries):
        line = screen.find("filler", contains="歌手/")
        if line is None:
            break  # the page is on its way
        screen.click(position_of(line, part))
        try:
            return screen.wait_until(opened, what, seconds=5)
        except JourneyFailure:
            screen.program.check_alive()
    return screen.wait_until(opened, what)


def back_to(session, check, what):
    session.screen.tap("push button", name="返回")
    session.screen.wait_until(check, what)


def open_first_banner(session, tries=3):
    """Taps the first banner as soon as it turns into view, as a person waits
    for the one they want. The banners turn every five seconds by themselves;
    on a slow machine the tap can still land on the next one, which opens
    another page: then the person goes back and waits for the first again."""
    screen = session.screen
    first = "第 1 页，共 3 页"
    for attempt in range(1, tries + 1):
        screen.wait_until(lambda: screen.find("filler", name=first) is None, "the banners to turn", seconds=20)
        screen.wait_for("filler", name=first, seconds=20)
        x, y, width, _ = screen.window().box()
        screen.click((x + width // 2, y + 150))
        opened = screen.wait_until(lambda: screen.find("push button", name="立即参与") or
                                   screen.find("push button", name="分享"), "a page opened by the banner")
        if opened.name == "立即参与":
            return
        expect(attempt < tries, f"the first banner opened another page {tries} times")
        back_to(session, lambda: screen.find("push button", name="创作歌曲"), "home again")


def event_from_banner(session):
    screen = session.screen
    data = SeededData(session.server)
    link = data.query("SELECT value FROM config WHERE key = 'index_banner'")[0][0]
    event_id = link.split('"/event/')[1].split('"')[0]
    event_name = data.query("SELECT name FROM events WHERE id = ?", event_id)[0][0]
    with session.step("the first home banner opens its event's page"):
        open_first_banner(session)
        screen.wait_for("label", contains=event_name)
        # Its songs start below its header: a person scrolls down until whole cells show.
        def scrolled_to_songs():
            cells = grid_cells(screen)
            if not cells:
                screen.scroll(screen.window(), down=True, times=2)
            return cells

        cells = screen.wait_until(scrolled_to_songs, "the event's songs")
        entries = {row[0] for row in data.query("SELECT name FROM songs WHERE event_id = ?", event_id)}
        shown = {title.name for title, _ in cells}
        expect(shown <= entries, f"songs not entered in the event: {shown - entries}")
    back_to(session, lambda: screen.find("push button", name="创作歌曲"), "home again")


def pages_from_song(session):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("a song's page names its tune and singer"):
        open_first_song(session)
        line = screen.wait_for("filler", contains="歌手/")
        tune = line.name.split("原曲/")[1].split()[0]
        singer = line.name.split("歌手/")[1].split()[0]
    with session.step("the tune's name opens the tune's page with its songs"):
        tap_in_song_line(session, tune, lambda: screen.find("push button", name="选此歌曲进行创作"), "the tune's page")
        screen.wait_for("label", name=tune)
        cells = screen.wait_until(lambda: grid_cells(screen), "the tune's songs")
        expect(all(tune_label.name == f"原曲/{tune}" for _, tune_label in cells),
               f"the tune page lists songs of other tunes: {[t.name for _, t in cells]}")
    back_to(session, lambda: screen.find("filler", contains="歌手/"), "the song page again")
    with session.step("the singer's name opens the singer's page"):
        screen.wait_for("filler", contains="歌手/")
        tap_in_song_line(session, singer, lambda: screen.find("label", name=singer), "the singer's page")
        screen.wait_until(lambda: grid_cells(screen), "the singer's songs")
    back_to(session, lambda: screen.find("filler", contains="歌手/"), "the song page again")
    with session.step("a tag opens the list of songs with that tag"):
        tags = screen.wait_for("filler", contains="#")
        tag = tags.name.split("#")[1].split()[0]
        screen.click(position_of(tags, "#" + tag))
        screen.wait_for("label", name=tag)
        cells = screen.wait_until(lambda: grid_cells(screen), f"the songs tagged {tag}")
        tagged = {row[0] for row in data.query("SELECT name FROM songs WHERE tag_names LIKE ?", f'%"{tag}"%')}
        shown = {title.name for title, _ in cells}
        expect(shown <= tagged, f"songs without the tag {tag}: {shown - tagged}")
    back_to(session, lambda: screen.find("filler", contains="歌手/"), "the song page again")


def run(session):
    pass_intro(session)
    event_from_banner(session)
    pages_from_song(session)
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
