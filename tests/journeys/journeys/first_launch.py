"""A new user's first launch: the intro pages, paged by dragging, then the home
page with the seeded songs and their pictures; a later launch goes straight home."""

from harness.failure import JourneyFailure

from .steps import INTRO_PAGES as PAGES
from .steps import intro_page as page_control
from .steps import swipe_left


def intro_by_keys(session):
    screen = session.screen
    with session.step("the arrow keys page the intro forward and back"):
        page_control(screen, 1)
        screen.key("Right")
        page_control(screen, 2)
        screen.key("Left")
        page_control(screen, 1)


def intro_by_drag(session):
    screen = session.screen
    with session.step("the intro shows its first page"):
        page_control(screen, 1)
        if screen.find("push button", name="创作歌曲") is None:
            raise JourneyFailure("the home page is not laid out under the intro")
    for page in range(2, PAGES + 1):
        with session.step(f"a drag to the left shows intro page {page}"):
            swipe_left(screen)
            page_control(screen, page)
    with session.step("a drag past the last page closes the intro"):
        swipe_left(screen)
        screen.wait_gone("filler", contains=f"页，共 {PAGES} 页")


def home_with_seeded_content(session):
    screen = session.screen
    with session.step("home shows the recommended songs with their titles and authors"):
        screen.wait_for("push button", name="推荐")
        screen.wait_for("push button", name="最新")
        screen.wait_for("push button", name="我的")
        screen.wait_for("push button", name="通知")
        # A grid cell shows the song's title and "原曲/" + its tune's name.
        tunes = screen.wait_until(lambda: _at_least(2, screen.all("label", contains="原曲/")),
                                  "at least two song cells on the home page")
    with session.step("the song covers and the banner are pictures, not placeholders"):
        for tune_label in tunes[:2]:
            x, y, width, height = tune_label.parent().children()[0].box()
            screen.wait_until(lambda: session.desktop.variation((x, y, width, height // 2)) > 0.05,
                              f"a picture on the cover of the cell {tune_label.name!r}")
        x, top, width, _ = screen.window().box()
        screen.wait_until(lambda: session.desktop.variation((x, top, width, 200)) > 0.05,
                          "a banner picture at the top of the home page")


def later_launch_goes_home(session):
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
    with session.step("a later launch shows home without the intro"):
        session.launch()
        session.screen.wait_for("push button", name="创作歌曲")
        session.screen.wait_for("label", contains="原曲/")
        if session.screen.find("filler", contains=f"页，共 {PAGES} 页"):
            raise JourneyFailure("the intro showed again on a later launch")


def _at_least(count, widgets):
    return widgets if len(widgets) >= count else None


def run(session):
    intro_by_keys(session)
    intro_by_drag(session)
    home_with_seeded_content(session)
    later_launch_goes_home(session)
