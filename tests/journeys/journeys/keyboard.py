"""Keyboard only: a person who uses no pointer passes the intro, moves by Tab
to a song of home and between songs with the arrow keys, opens one with
Enter, pauses and plays it with Space and Enter, follows the link of its
tune and comes back, goes back home with Esc, and opens
the own page with Enter, signing in on the way; Esc closes it again."""

from harness.failure import JourneyFailure

from .steps import DEMO_MOBILE, INTRO_PAGES, intro_page, seconds_shown

# More stops than any screen here has: Tab comes round to the first again.
MOST_TAB_STOPS = 60


def is_song_cell(widget):
    return any(child.role == "label" and "原曲/" in child.name for child in widget.children())


def tab_to(screen, wanted, what):
    """Presses Tab until the focus is on a widget that `wanted` accepts. A Tab
    that came while a screen still moved was dropped: the person presses again."""
    for _ in range(MOST_TAB_STOPS):
        before = screen.focused()
        screen.key("Tab")
        try:
            now = screen.wait_until(lambda: (found := screen.focused()) and found != before and found,
                                    "the focus to move on", seconds=2)
        except JourneyFailure:
            screen.program.check_alive()
            continue
        if wanted(now):
            return now
    raise JourneyFailure(f"Tab never reached {what}; the screen shows:\n{screen.describe()}")


def named(role, name):
    return lambda widget: widget.role == role and widget.name == name


def press_until(screen, key, condition, what, tries=3):
    """Presses the key and waits for what it does; a key that came while a
    screen still moved was dropped, as a click then is, and the person presses again."""
    for _ in range(tries):
        screen.key(key)
        try:
            return screen.wait_until(condition, what, seconds=5)
        except JourneyFailure:
            screen.program.check_alive()
    return screen.wait_until(condition, what)


def run(session):
    screen = session.screen
    with session.step("the intro turns page by page with the arrow key and closes past the last"):
        for page in range(1, INTRO_PAGES + 1):
            intro_page(screen, page)
            screen.key("Right")
        screen.wait_gone("filler", contains=f"页，共 {INTRO_PAGES} 页")
        screen.wait_for("push button", name="创作歌曲")
    with session.step("Tab reaches a song of home, and the arrow keys move to the next song"):
        cell = tab_to(screen, is_song_cell, "a song cell")
        screen.key("Right")
        other = screen.wait_until(lambda: (found := screen.focused()) and found != cell and found,
                                  "the focus to move to the next song")
        if not is_song_cell(other):
            raise JourneyFailure(f"the arrow key moved the focus off the songs, to {other}")
        screen.key("Left")
        screen.wait_until(lambda: screen.focused() == cell, "the focus back on the first song")
    with session.step("Enter opens the song and it plays"):
        press_until(screen, "Return", lambda: screen.find("push button", name="分享"), "the song page")
        first = screen.wait_until(lambda: seconds_shown(screen) is not None and (seconds_shown(screen),),
                                  "the song's time")[0]
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= first + 2, f"the time to pass {first + 2} s")
    with session.step("Space on the focused pause button pauses the song, Enter plays it again"):
        tab_to(screen, named("push button", "暂停"), "the pause button")
        screen.key("space")
        played = screen.wait_for("push button", name="播放")
        screen.wait_until(lambda: screen.focused() == played, "the focus to stay on the button")
        screen.key("Return")
        screen.wait_for("push button", name="暂停")
        paused_at = seconds_shown(screen) or 0
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= paused_at + 2, "the song to play on")
    with session.step("Tab reaches the tune's name in the song's details; Enter opens its page, Esc comes back"):
        line = screen.wait_for("filler", contains="原曲/")
        tune = line.name.split("原曲/")[1].split()[0]
        tab_to(screen, named("push button", tune), "the tune's link")
        press_until(screen, "Return", lambda: screen.find("push button", name="选此歌曲进行创作"), "the tune's page")
        press_until(screen, "Escape", lambda: screen.find("push button", name="分享"), "the song page again")
    with session.step("Esc goes back home"):
        press_until(screen, "Escape", lambda: screen.find("push button", name="创作歌曲"), "home")
    with session.step("Enter on 我的 asks to sign in; the form is used from the keyboard"):
        tab_to(screen, named("push button", "我的"), "the own page button")
        press_until(screen, "Return", lambda: screen.find("label", name="注册 / 登陆"), "the sign-in form")
        tab_to(screen, named("text", "输入手机号码"), "the number field")
        screen.type_text(DEMO_MOBILE)
        logged = session.server.log_size()
        tab_to(screen, named("push button", "获取验证码"), "the code button")
        screen.key("Return")
        code = session.server.sms_code(DEMO_MOBILE, newer_than=logged)
        tab_to(screen, named("text", "输入验证码"), "the code field")
        screen.type_text(code)
        tab_to(screen, named("push button", "提交"), "the submit button")
        screen.key("Return")
        screen.wait_gone("label", name="注册 / 登陆")
        screen.wait_for("push button", name="创作歌曲")
    with session.step("Enter on 我的 opens the own page; Esc closes it"):
        tab_to(screen, named("push button", "我的"), "the own page button")
        press_until(screen, "Return", lambda: screen.find("label", name="个人中心"), "the own page")
        press_until(screen, "Escape", lambda: not screen.find("label", name="个人中心") and
                    screen.find("push button", name="创作歌曲"), "home again")
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
