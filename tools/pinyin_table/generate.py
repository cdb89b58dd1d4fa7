#!/usr/bin/env python3
"""Generates the engine's pinyin table (src/synthesis/engine/PinyinTableData.cpp).

Source: the character readings of the go-pinyin dictionary (Debian package
golang-github-mozillazg-go-pinyin-dev), restricted to the 6,763 characters of GB2312.

Which readings become entries: every character's first (most common) reading; for the
3,755 level-1 characters of GB2312 (the common ones) also their next two readings when
they are other syllables, not just other tones, and every character's neutral-tone readings of
the syllables that have such a row. A character's
reading at lookup is that of its first row (rows follow the syllable order below, tones
ascending), so a reading whose row comes before the character's common one would replace it:
such readings are left out. A reading that no character gives a row this way still gets its
row, with the first character it cannot misread. FIRST_READINGS names the characters whose first row is not the
dictionary's first reading: polyphones the engine sings in another reading, and characters
whose everyday reading the dictionary lists later.

The neutral-tone rows are fixed (NEUTRAL_ROWS); where the dictionary has no character for one,
EXTRA_ENTRIES supplies it, always a character whose first row comes earlier, so that the row
changes no lookup. "ou" has two runs of rows, tones 1, 2, 4 and then 1, 3, 4.

Usage: generate.py [--dictionary PATH] [--output PATH]
"""

import argparse
import pathlib
import re
import sys

DEFAULT_DICTIONARY = "/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go"
DEFAULT_OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "src/synthesis/engine/PinyinTableData.cpp"

# The syllables in table order; a ü-syllable follows the u-syllable it resembles.
SYLLABLES = """a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang
cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui chun chuo ci
cong cou cu cuan cui cun cuo da dai dan dang dao de dei deng di dia dian diao die ding diu dong dou du duan dui
dun duo e ei en er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng gong gou gu gua guai
guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo ji jia
jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan
kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu lv luan
lve lun luo ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei
nen neng ni nian niang niao nie nin ning niu nong nou nu nv nuan nue nuo ou pa pai pan pang pao pei pen peng pi
pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re
ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang shao she shei shen
sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo ta tai tan tang tao te
teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao
xie xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yi yin ying yong you yu yuan yue yun za zai zan zang zao
ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun
zhuo zi zong zou zu zuan zui zun zuo""".split()

# The only syllables with a row of the neutral tone.
NEUTRAL_ROWS = set("""a ba bei bian bo chen da de e fu heng jia la le lei li lie lo lou lu lv luo ma me men na ne
pa shang shi wa xu ya zan zhe""".split())

# Characters whose first row gives another syllable than the dictionary's first reading.
FIRST_READINGS = {
    "长": "chang", "地": "de", "重": "chong", "着": "zhao", "绿": "lu", "血": "xie",  # sung so
    # Everyday readings listed after rarer ones.
    "佛": "fo", "谁": "shei", "嗲": "dia", "掺": "chan", "幢": "zhuang", "椎": "zhui", "翟": "zhai",
    "囤": "tun", "咯": "lo", "傀": "kui", "炔": "que", "貉": "he", "藉": "jie", "嚼": "jiao", "潦": "liao",
    "勒": "le", "辗": "zhan", "泊": "bo", "曝": "bao", "似": "si", "吁": "yu", "削": "xiao",
}

# Characters that keep the one row of their first reading.
SINGLE_ROW = set("行")

# Entries the dictionary cannot give: neutral-tone rows of the fixed shape, and the one character
# read ou2 and 啰 (both outside GB2312).
EXTRA_ENTRIES = {("fu", 5): "咐", ("heng", 5): "哼", ("lv", 5): "律", ("pa", 5): "琶杷", ("luo", 5): "啰",
                 ("ou", 2): "齵"}

# "ou" runs twice: tones 1, 2, 4, then 1, 3, 4; rows of tones 1 and 4 are split between the runs.
OU_RUNS = ((1, 2, 4), (1, 3, 4))

ALTERNATE_READINGS = 3

LEVEL_ONE_COUNT = 3755

TONE_MARKS = {
    "ā": ("a", 1), "á": ("a", 2), "ǎ": ("a", 3), "à": ("a", 4),
    "ē": ("e", 1), "é": ("e", 2), "ě": ("e", 3), "è": ("e", 4),
    "ī": ("i", 1), "í": ("i", 2), "ǐ": ("i", 3), "ì": ("i", 4),
    "ō": ("o", 1), "ó": ("o", 2), "ǒ": ("o", 3), "ò": ("o", 4),
    "ū": ("u", 1), "ú": ("u", 2), "ǔ": ("u", 3), "ù": ("u", 4),
    "ǖ": ("ü", 1), "ǘ": ("ü", 2), "ǚ": ("ü", 3), "ǜ": ("ü", 4),
}


def gb2312_characters():
    """The GB2312 hanzi in code order: level 1 (rows B0-D7), then level 2."""
    characters = []
    for high in range(0xB0, 0xF8):
        for low in range(0xA1, 0xFF):
            try:
                characters.append(bytes([high, low]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return characters


def read_dictionary(path):
    text = pathlib.Path(path).read_text(encoding="utf-8")
    return {int(code, 16): readings.split(",")
            for code, readings in re.findall(r'0x([0-9A-F]+): "([^"]*)"', text)}


def toneless(reading):
    """'lǜ' -> ('lv', 4); ü is 'v' after l and n except in 'nue', 'u' elsewhere."""
    syllable, tone = "", 5
    for letter in reading:
        base, mark = TONE_MARKS.get(letter, (letter, None))
        syllable += base
        tone = mark or tone
    if "ü" in syllable:
        spelled_v = syllable[0] in "ln" and syllable != "nüe"
        syllable = syllable.replace("ü", "v" if spelled_v else "u")
    return syllable, tone


def is_table_reading(syllable, tone):
    return syllable in SYLLABLES and (tone != 5 or syllable in NEUTRAL_ROWS)


def character_readings(character, readings, common, row_order):
    usable = [toneless(reading) for reading in readings]
    usable = [key for key in usable if is_table_reading(*key)]
    if not usable:
        return []
    first = usable[0]
    if character in FIRST_READINGS:
        first = next(key for key in usable if key[0] == FIRST_READINGS[character])
    if character in SINGLE_ROW:
        return [first]
    alternates = [key for key in usable[1:ALTERNATE_READINGS] if key[0] != first[0]] if common else []
    alternates += [key for key in usable if key[1] == 5]
    chosen = [first]
    for key in usable:
        if key not in chosen and (key in alternates or key == usable[0]) and row_order(key) > row_order(first):
            chosen.append(key)
    return chosen


def split_ou_runs(rows):
    """The "ou" rows in their two runs; a tone that both runs hold gives each half of its characters
    (a single character stands in both)."""
    halves = {}
    for tone in (1, 4):
        characters = rows.pop(("ou", tone), [])
        middle = (len(characters) + 1) // 2
        halves[tone] = (characters[:middle], characters[middle:] or characters)
    runs = []
    for run, tones in enumerate(OU_RUNS):
        for tone in tones:
            characters = halves[tone][run] if tone in halves else rows.pop(("ou", tone), [])
            runs.append(("ou", tone, characters))
    return runs


def build_rows(dictionary):
    order = {syllable: position for position, syllable in enumerate(SYLLABLES)}

    def row_order(key):
        return order[key[0]], key[1]

    rows = {}
    first_rows = {}
    characters = gb2312_characters()
    for index, character in enumerate(characters):
        readings = dictionary.get(ord(character), [])
        chosen = character_readings(character, readings, index < LEVEL_ONE_COUNT, row_order)
        for key in chosen:
            rows.setdefault(key, []).append(character)
        if chosen:
            first_rows[character] = chosen[0]
    # Every reading the dictionary knows gets its row, from the characters it cannot misread.
    for character in characters:
        if character in SINGLE_ROW or character not in first_rows:
            continue
        for reading in dictionary.get(ord(character), []):
            key = toneless(reading)
            if is_table_reading(*key) and key not in rows and row_order(key) > row_order(first_rows[character]):
                rows[key] = [character]
    for key, characters in EXTRA_ENTRIES.items():
        rows.setdefault(key, []).extend(c for c in characters if c not in rows.get(key, []))
    ou_rows = split_ou_runs(rows)
    table = []
    for syllable, tone in sorted(rows, key=row_order):
        if syllable > "ou" and ou_rows:
            table += ou_rows
            ou_rows = []
        table.append((syllable, tone, rows[(syllable, tone)]))
    return table


def toned_spelling(syllable, tone):
    return ("lue" if syllable == "lve" else syllable) + str(tone)


def render(rows):
    lines = [
        "// Generated by tools/pinyin_table/generate.py from the go-pinyin dictionary, GB2312 characters.",
        "// Do not edit; run the generator.",
        "// clang-format off",
        '#include "synthesis/engine/PinyinTable.h"',
        "",
        "namespace engine {",
        "namespace {",
        "",
        "constexpr PinyinRow kRows[] = {",
    ]
    for syllable, tone, characters in rows:
        lines.append(f'    {{"{syllable}", "{toned_spelling(syllable, tone)}", {tone}, "{"".join(characters)}"}},')
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const PinyinRow> pinyinTable() { return kRows; }",
        "",
        "}  // namespace engine",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dictionary", default=DEFAULT_DICTIONARY)
    parser.add_argument("--output", default=str(DEFAULT_OUTPUT))
    arguments = parser.parse_args()
    rows = build_rows(read_dictionary(arguments.dictionary))
    pathlib.Path(arguments.output).write_text(render(rows), encoding="utf-8")
    entries = sum(len(characters) for _, _, characters in rows)
    distinct = len({character for _, _, characters in rows for character in characters})
    print(f"{len(rows)} rows, {len({row[0] for row in rows})} syllables, {entries} entries, "
          f"{distinct} distinct characters", file=sys.stderr)


if __name__ == "__main__":
    main()
