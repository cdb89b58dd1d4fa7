#!/usr/bin/env python3
"""Generates the engine's pinyin table (src/synthesis/engine/PinyinTableData.cpp).

Source: the character readings of the go-pinyin dictionary (Debian package
golang-github-mozillazg-go-pinyin-dev), restricted to the 6,763 characters of GB2312.

Which readings become entries: every character's first (most common) reading; for the
3,755 level-1 characters of GB2312 (the common ones) also their next readings when they are
other syllables, not just other tones. A character's reading at lookup is that of its first
row (rows follow the syllable order below, tones ascending), so an alternate reading whose
row comes before the common one would replace it: such readings are left out, except for
the polyphones in ALTERNATE_FIRST, which are sung in their alternate reading.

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

# Characters sung in an alternate reading that comes before their common one.
ALTERNATE_FIRST = set("长地重着绿血")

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
    chosen = [first]
    for key in usable[1:ALTERNATE_READINGS] if common else []:
        if key[0] == first[0] or key in chosen:
            continue
        if row_order(key) < row_order(first) and character not in ALTERNATE_FIRST:
            continue
        chosen.append(key)
    return chosen


def build_rows(dictionary):
    order = {syllable: position for position, syllable in enumerate(SYLLABLES)}

    def row_order(key):
        return order[key[0]], key[1]

    rows = {}
    for index, character in enumerate(gb2312_characters()):
        readings = dictionary.get(ord(character), [])
        for key in character_readings(character, readings, index < LEVEL_ONE_COUNT, row_order):
            rows.setdefault(key, []).append(character)
    return [(syllable, tone, rows[(syllable, tone)]) for syllable, tone in sorted(rows, key=row_order)]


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
