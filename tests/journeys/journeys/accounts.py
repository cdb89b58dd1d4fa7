"""Accounts: a new number signs in by SMS and completes its profile with a
picture; it follows and unfollows an author quickly ten times and opens both
follow lists; it signs out, the demo account signs in in the same run, reads
its notices ("已阅" takes the badge away) and signs out. Every step must
answer within the watchdog's 5 s, and nothing may crash."""

from .steps import (DEMO_MOBILE, SeededData, choose_picture, expect, grid_cells, open_first_song, pass_intro,
                    sign_in, stored_mobile)

NEW_MOBILE = "13712345678"
NICKNAME = "旅行的人"


def new_account_with_profile(session):
    screen = session.screen
    with session.step("a new number signs in by SMS and is asked for its profile"):
        screen.tap("push button", name="我的")
        screen.wait_for("label", name="注册 / 登陆")
        sign_in(session, NEW_MOBILE)
        screen.wait_for("label", name="填写资料")
    with session.step("the profile gets a nickname, a gender and a picture"):
        field = screen.tap("text", name="填写昵称")
        screen.type_into(field, NICKNAME)
        screen.tap("push button", name="男")
        screen.tap("push button", name="上传头像")
        choose_picture(session, lambda: screen.tap("push button", name="相册"))
    with session.step("confirming the profile with an impatient triple click saves it at the service"):
        screen.tap("push button", name="确认", times=3)
        screen.wait_gone("label", name="填写资料", seconds=30)
        screen.wait_for("push button", name="创作歌曲")
        expect(screen.find("label", name="通知") is None, "the clicks after 确认 opened the notices behind it")
        data = SeededData(session.server)
        stored = stored_mobile(NEW_MOBILE)
        screen.wait_until(lambda: data.query("SELECT nickname FROM users WHERE mobile = ?", stored) ==
                          [(NICKNAME,)], "the service to keep the nickname")


def follow_quickly(session):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("following and unfollowing the author ten times quickly leaves the page answering"):
        open_first_song(session)
        button = screen.wait_until(lambda: screen.find("push button", name="关注") or
                                   screen.find("push button", name="已关注"), "the follow button")
        where = button.center()
        for _ in range(10):
            screen.click(where)
        # Whatever the clicks' order did, the button and the service agree once the answers are in.
        me = data.query("SELECT id FROM users WHERE mobile = ?", stored_mobile(NEW_MOBILE))[0][0]

        def settled():
            shown = (screen.find("push button", name="已关注") and "followed") or \
                (screen.find("push button", name="关注") and "not followed")
            stored = "followed" if data.query("SELECT COUNT(*) FROM follows WHERE follower_id = ?", me)[0][0] \
                else "not followed"
            return shown == stored

        screen.wait_until(settled, "the follow button to agree with the service")
        screen.tap("push button", name="返回")
        screen.wait_until(lambda: grid_cells(screen), "home again")


def follow_lists(session):
    screen = session.screen
    with session.step("the own page opens both follow lists"):
        screen.tap("push button", name="我的")
        screen.wait_for("label", name="个人中心")
        for suffix, title in ((" 关注", "关注"), (" 粉丝", "粉丝")):
            screen.tap("push button", contains=suffix)
            screen.wait_for("label", name=title)
            screen.tap("push button", name="返回")
            screen.wait_for("label", name="个人中心")


def sign_out(session):
    screen = session.screen
    with session.step("signing out asks, then closes the own page"):
        if not screen.find("label", name="个人中心"):
            screen.tap("push button", name="我的")
            screen.wait_for("label", name="个人中心")
        screen.tap("push button", name="退出")
        screen.wait_for("label", name="是否确认退出")
        buttons = [b for b in screen.all("push button", name="退出")]
        # The alert's own button, not the bar's.
        screen.click(max(buttons, key=lambda widget: widget.center()[1]))
        screen.wait_gone("label", name="个人中心")
        screen.wait_for("push button", name="创作歌曲")


def badge(screen):
    notice = screen.wait_for("push button", name="通知")
    for child in notice.children():
        if child.role == "label" and child.showing() and child.name not in ("", "0"):
            return child.name
    return None


def demo_reads_notices(session):
    screen = session.screen
    with session.step("the demo account signs in in the same run"):
        screen.tap("push button", name="我的")
        screen.wait_for("label", name="注册 / 登陆")
        sign_in(session, DEMO_MOBILE)
        screen.wait_gone("label", name="注册 / 登陆")
    with session.step("its unread notices show on the bell"):
        count = screen.wait_until(lambda: badge(screen), "a badge with the unread notices")
        expect(int(count) > 0, f"the badge shows {count!r}")
    with session.step("已阅 marks them read and the badge goes"):
        screen.tap("push button", name="通知")
        screen.wait_for("label", name="通知")
        screen.tap("push button", name="已阅")
        screen.tap("push button", name="返回")
        screen.wait_for("push button", name="创作歌曲")
        screen.wait_until(lambda: badge(screen) is None, "the badge to go")


def run(session):
    pass_intro(session)
    new_account_with_profile(session)
    follow_quickly(session)
    follow_lists(session)
    sign_out(session)
    demo_reads_notices(session)
    sign_out(session)
    with session.step("quitting ends the program cleanly"):
        session.program.quit()

