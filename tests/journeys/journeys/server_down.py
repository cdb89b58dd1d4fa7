"""The service goes away while the program is in use: where a request's failure
is shown, the message says to check the connection, and nothing freezes; once
the service is back, pulling the list down loads it again, and a song opened
while it was away plays when its play button is pressed."""

from harness.failure import JourneyFailure

from .steps import SeededData, expect, grid_cells, open_first_song, pass_intro, seconds_shown


def pull_to_refresh(screen):
    x, y, width, height = screen.window().box()
    middle = x + width // 2
    screen.drag((middle, y + height // 2), (middle, y + height - 40), steps=20)


def pull_until(screen, condition, what, pulls=3):
    """Pulls the grid down until condition() holds, as a person pulls again
    when nothing came: a pull started while the list still springs back from
    the last one does not refresh."""
    for pull in range(1, pulls + 1):
        pull_to_refresh(screen)
        try:
            return screen.wait_until(condition, f"{what} after pull {pull}", seconds=8)
        except JourneyFailure:
            if pull == pulls:
                raise


def newest_song_shown(screen, name):
    return any(title.name == name for title, _ in grid_cells(screen))


def run(session):
    screen = session.screen
    newest = SeededData(session.server).query("SELECT name FROM songs ORDER BY create_time DESC LIMIT 1")[0][0]
    pass_intro(session)
    with session.step("home shows its songs while the service runs"):
        screen.wait_until(lambda: grid_cells(screen), "song cells on home")
    session.server.stop()
    with session.step("asking for a sign-in code without the service says to check the connection"):
        screen.tap("push button", name="我的")
        field = screen.tap("text", name="输入手机号码")
        screen.type_into(field, "13712345678")
        screen.tap("push button", name="获取验证码")
        screen.wait_for("label", name="请检查网络连接", seconds=10)
    with session.step("the sign-in screen still closes"):
        screen.tap("push button", name="返回")
        screen.wait_gone("label", name="注册 / 登陆")
    with session.step("the newest songs cannot load, and the page still answers"):
        screen.tap("push button", name="最新")
        pull_to_refresh(screen)
        screen.wait_for("push button", name="创作歌曲")
    session.server.start()
    with session.step("with the service back, pulling the newest songs down loads them"):
        expect(not newest_song_shown(screen, newest), "the newest songs showed before the pull")
        pull_until(screen, lambda: newest_song_shown(screen, newest), f"the newest song {newest!r}")
    session.server.stop()
    with session.step("a song opened without the service shows its page, stopped at 00:00"):
        open_first_song(session)
        screen.wait_for("push button", name="播放")
        expect(seconds_shown(screen) == 0, "the song's time moved without its file")
    session.server.start()
    with session.step("with the service back, pressing play plays the song"):
        screen.wait_gone("label", name="请检查网络连接")
        screen.tap("push button", name="播放")
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= 2, "the time to pass 2 s")
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
