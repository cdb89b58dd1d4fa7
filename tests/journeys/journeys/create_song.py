"""Creating a song: the demo account picks a tune (every tab of the picker
reachable), hears a singer's voice sample and picks the singer, writes new
words under every line, closes the window at once and finds every line again
after a restart, hears one line sung, leaves with "保存" and finds the
draft on its own page; it reopens the draft, adds a cover, hears the whole
song and moves about in it, publishes it and finds it on "最新", where it plays."""

import re

from .steps import (SeededData, choose_picture, expect, grid_cells, pass_intro, seconds_shown, seek_with_slider,
                    sign_in_demo)

TABS = ("热门", "最新", "一星", "二星", "三星", "四星", "五星")
# Words for the lines, taken in turn: Chinese characters only, as the editor asks.
WORDS = "春风吹过山岗花开满地歌声飞扬月光洒落湖面星星点亮夜空"
SONG_NAME = "旅途中的歌"


def tune_rows(screen):
    """The tune picker's rows on screen, top first: (name label, singer label) pairs."""
    rows = []
    for singer in screen.all("label", contains="原唱/"):
        labels = [child for child in singer.parent().children() if
                  child.role == "label" and child.name not in ("难度", singer.name)]
        if labels:
            rows.append((labels[0], singer))
    rows.sort(key=lambda pair: pair[1].center()[1])
    return rows


def tab_strip_reaches_every_tab(session):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("every tab of the tune picker can be reached and lists its tunes"):
        screen.tap("push button", name="创作歌曲")
        screen.wait_for("label", name="选择歌曲")
        for stars, title in enumerate(TABS[2:], start=1):
            tab = screen.wait_until(lambda: _tab_in_view(screen, title), f"the tab {title} in view")
            screen.click(tab)
            expected = {row[0] for row in data.query("SELECT name FROM tunes WHERE difficulty = ?", stars)}
            screen.wait_until(lambda: (shown := {name.name for name, _ in tune_rows(screen)}) and
                              shown <= expected, f"only tunes of {stars} stars under {title}")
    with session.step("the hot tab lists the hottest tune first"):
        hottest = data.query("SELECT name FROM tunes ORDER BY hot DESC LIMIT 1")[0][0]
        tab = screen.wait_until(lambda: _tab_in_view(screen, "热门"), "the tab 热门 in view")
        screen.click(tab)
        screen.wait_until(lambda: tune_rows(screen) and tune_rows(screen)[0][0].name == hottest,
                          f"{hottest} first under 热门")
    return hottest


def _tab_in_view(screen, title):
    """The tab when it shows inside the window; else the wheel turns the strip
    one step towards it, as a person does."""
    tabs = {tab.name: tab for tab in screen.all("push button") if tab.name in TABS}
    if title in tabs:
        return tabs[title]
    if tabs:
        later = TABS.index(title) > min(TABS.index(name) for name in tabs)
        screen.scroll(next(iter(tabs.values())), down=later, times=2)
    return None


def choose_tune_and_singer(session, tune):
    screen = session.screen
    data = SeededData(session.server)
    singer = data.query("SELECT name FROM singers ORDER BY id LIMIT 1")[0][0]
    with session.step(f"the tune {tune} leads to the singer picker"):
        row = screen.wait_until(lambda: next((name for name, _ in tune_rows(screen) if name.name == tune), None),
                                f"the row of {tune}")
        screen.click(row)
        screen.wait_for("label", name="选择歌手")
    with session.step(f"the singer {singer}'s 试听 plays the voice sample: its button lights, a second tap stops it"):
        # The list is laid out again as a sample starts and stops: the row is found afresh each time.
        def listen_colour():
            button = listen_button(screen, singer)
            return button and session.desktop.mean_colour(button.box())

        dark = screen.wait_until(listen_colour, f"the 试听 button on the row of {singer}")
        screen.click(listen_button(screen, singer))
        screen.wait_until(lambda: _colour_distance(listen_colour(), dark) > 12,
                          "the 试听 button to light as the sample plays", seconds=30)
        screen.click(listen_button(screen, singer))
        screen.wait_until(lambda: _colour_distance(listen_colour(), dark) < 4, "the 试听 button to go dark again")
    with session.step(f"picking {singer} opens the lyric editor"):
        screen.tap("label", name=singer)
        screen.wait_for("label", name="修改歌词")
        screen.wait_for(contains="已完成 0/")
    return singer


def listen_button(screen, singer):
    """The 试听 button on the singer's row: level with the name or a little below."""
    name = screen.find("label", name=singer)
    if name is None:
        return None
    top = name.box()[1]
    rows = [(button.box()[1] - top, button) for button in screen.all("push button", name="试听")]
    rows = [row for row in rows if -20 <= row[0] <= 60]
    return min(rows, key=lambda row: abs(row[0]))[1] if rows else None


def _colour_distance(first, second):
    return max(abs(a - b) for a, b in zip(first, second))


def lyric_fields(screen):
    """The editor's line fields, top first; each is named after the tune's words above it."""
    fields = [field for field in screen.all("text") if field.name]
    fields.sort(key=lambda field: field.center()[1])
    return fields


def write_every_line(session):
    screen = session.screen
    with session.step("new words under every line complete the lines one by one"):
        fields = screen.wait_until(lambda: lyric_fields(screen), "the lines of the tune")
        total = len(fields)
        screen.wait_for(name=f"已完成 0/{total}")
        used = 0
        for count, field in enumerate(fields, start=1):
            words = (WORDS * 4)[used:used + len(field.name)]
            used += len(field.name)
            screen.click(field)
            screen.type_into(field, words)
            screen.wait_for(name=f"已完成 {count}/{total}")
    return total


def lines_kept_when_the_window_closes(session, tune, singer, lines):
    with session.step("closing the window right after the last word ends the program cleanly"):
        session.screen.key("alt+F4")
        session.program.wait_ended()
    with session.step("started again, the tune and singer open the editor with every line written"):
        session.launch()
        screen = session.screen
        screen.tap("push button", name="创作歌曲")
        row = screen.wait_until(lambda: next((name for name, _ in tune_rows(screen) if name.name == tune), None),
                                f"the row of {tune}")
        screen.click(row)
        screen.tap("label", name=singer)
        screen.wait_for("label", name="修改歌词")
        screen.wait_for(name=f"已完成 {lines}/{lines}")


def listen_button_of(screen, field):
    """The listen button on the field's line."""
    _, y, _, height = field.box()
    for button in screen.all("push button", name="试听"):
        _, button_y, _, button_height = button.box()
        if button_y < y + height and button_y + button_height > y - 40:
            return button
    return None


def hear_line(session, field, what):
    """Presses the listen button on the field's line: it lights while the line is sung and goes dark after."""
    screen = session.screen
    with session.step(f"{what} is sung by the singer: its button lights while it plays"):
        button = screen.wait_until(lambda: listen_button_of(screen, field), f"the listen button of {what}")

        # The voice library may still be on its way: the editor says so, and a person tries again.
        def lit():
            if _accent(session, button):
                return True
            if not screen.find("label", contains="下载中"):
                screen.click(button)
            return _accent(session, button)

        screen.wait_until(lit, f"the button of {what} to light up as it plays", seconds=45)
        screen.wait_until(lambda: not _accent(session, button), f"{what} to end", seconds=30)


def _accent(session, button):
    red, green, blue = session.desktop.mean_colour(button.box())
    return blue > 180 and red < 120


def leave_with_draft(session, tune):
    screen = session.screen
    with session.step("leaving the editor asks to keep a draft; 保存 keeps it"):
        screen.tap("push button", name="返回")
        screen.wait_for("label", name="是否保存为草稿？")
        screen.tap("push button", name="保存")
        screen.wait_for("label", name="选择歌手")
        screen.tap("push button", name="返回")
        screen.wait_for("label", name="选择歌曲")
        screen.tap("push button", name="返回")
        screen.wait_for("push button", name="创作歌曲")
    with session.step("the own page counts the draft and lists it under its tune"):
        screen.tap("push button", name="我的")
        screen.tap("push button", name="1 草稿")
        cell = screen.wait_until(lambda: next((title for title, tune_label in grid_cells(screen)
                                               if tune_label.name == f"原曲/{tune}"), None), "the draft's cell")
        expect(cell.name == "暂无标题", f"the draft is titled {cell.name!r}")
    return cell


def reopen_and_cover(session, cell, lines):
    screen = session.screen
    with session.step("the draft opens in the editor with every line written"):
        screen.click(cell)
        screen.wait_for("label", name="修改歌词")
        screen.wait_for(name=f"已完成 {lines}/{lines}")
        screen.tap("push button", name="下一步")
        screen.wait_for("label", name="添加封面")
    with session.step("a picture becomes the cover"):
        add = screen.wait_for("push button", name="添加封面")
        before = session.desktop.variation(add.box())
        choose_picture(session, lambda: screen.click(add))
        screen.wait_until(lambda: session.desktop.variation(add.box()) > before + 0.02,
                          "the picture behind the add button")
    with session.step("the whole song plays once it is mixed"):
        screen.tap("push button", name="试听", seconds=60)
        screen.wait_for("push button", name="暂停")
        screen.wait_until(lambda: screen.find("label", name="00:02"), "the elapsed time to reach 00:02")
    with session.step("dragging the position slider seeks the whole song there"):
        total = _seconds(_time_labels(screen)[-1].name)
        seek_with_slider(screen, 0.6)
        target = int(total * 0.6)
        screen.wait_until(lambda: target - 1 <= _seconds(_time_labels(screen)[0].name) <= target + 3,
                          f"the elapsed time near {target} s of {total} s")
        screen.wait_until(lambda: _seconds(_time_labels(screen)[0].name) > target, "the song to play on from there")
        screen.tap("push button", name="暂停")
        screen.wait_for("push button", name="试听")


def _time_labels(screen):
    """The preview's elapsed and total time labels, left to right."""
    labels = [label for label in screen.all("label") if re.fullmatch(r"\d\d:\d\d", label.name)]
    return sorted(labels, key=lambda label: label.center()[0])


def _seconds(shown):
    minutes, seconds = shown.split(":")
    return int(minutes) * 60 + int(seconds)


def publish(session):
    screen = session.screen
    data = SeededData(session.server)
    with session.step("下一步 pressed twice opens the form without pressing 发布 on it"):
        screen.tap("push button", name="下一步", times=2)
        screen.wait_for("text", name="歌曲名")
        expect(screen.find(contains="请填写歌曲名") is None, "the second click pressed 发布")
    with session.step("publishing with a name opens the new song's page and the service keeps it"):
        field = screen.tap("text", name="歌曲名")
        screen.type_into(field, SONG_NAME)
        screen.tap("push button", name="发布")
        screen.wait_for("label", name=SONG_NAME, seconds=60)
        screen.wait_for("push button", name="分享")
        screen.wait_until(lambda: data.query("SELECT id FROM songs WHERE name = ?", SONG_NAME),
                          "the service to keep the song")
    with session.step("back leads to the own page, where the draft is gone and the songs tab lists the new song"):
        screen.tap("push button", name="返回")
        screen.wait_for("label", name="个人中心")
        screen.wait_for("push button", name="0 草稿")
        screen.tap("push button", contains=" 歌曲")
        screen.wait_until(lambda: any(cell[0].name == SONG_NAME for cell in grid_cells(screen)),
                          f"{SONG_NAME} among the own songs")
    with session.step("home's 最新 lists the new song first; it plays"):
        screen.tap("push button", name="返回")
        screen.tap("push button", name="最新")
        first = screen.wait_until(lambda: (cells := grid_cells(screen)) and cells[0][0].name == SONG_NAME and
                                  cells[0][0], f"{SONG_NAME} first under 最新")
        screen.click(first)
        start = screen.wait_until(lambda: (seconds_shown(screen),) if seconds_shown(screen) is not None else None,
                                  "the song's time")[0]
        screen.wait_until(lambda: (seconds_shown(screen) or 0) >= start + 2, f"the time to pass {start + 2} s")


def run(session):
    pass_intro(session)
    sign_in_demo(session)
    tune = tab_strip_reaches_every_tab(session)
    singer = choose_tune_and_singer(session, tune)
    lines = write_every_line(session)
    lines_kept_when_the_window_closes(session, tune, singer, lines)
    hear_line(session, lyric_fields(session.screen)[0], "the first line")
    cell = leave_with_draft(session, tune)
    reopen_and_cover(session, cell, lines)
    publish(session)
    with session.step("quitting ends the program cleanly"):
        session.program.quit()
