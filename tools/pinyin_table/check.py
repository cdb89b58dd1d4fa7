#!/usr/bin/env python3
"""Compares the engine's pinyin table with a second, independent dictionary.

Second dictionary: the weighted character readings of the Rime "pinyin_simp" schema (Debian
package rime-data-pinyin-simp, derived from Android's PinyinIME). For every character of the
table that it knows, the reading a lookup gives (the character's first row) is compared with
the reading it weighs highest, and with all the readings it lists for the character.

Usage: check.py [--table PATH] [--dictionary PATH] [--show N]
"""

import argparse
import collections
import pathlib
import re

DEFAULT_TABLE = pathlib.Path(__file__).resolve().parents[2] / "src/synthesis/engine/PinyinTableData.cpp"
DEFAULT_DICTIONARY = "/usr/share/rime-data/pinyin_simp.dict.yaml"
LEVEL_ONE_COUNT = 3755


def table_readings(path):
    """Each character's reading at lookup: the syllable of its first row."""
    readings = {}
    rows = re.findall(r'\{"(\w+)", "\w+", \d, "([^"]*)"\}', pathlib.Path(path).read_text(encoding="utf-8"))
    for syllable, characters in rows:
        for character in characters:
            readings.setdefault(character, syllable)
    return readings


def dictionary_readings(path):
    """Each single character's readings, heaviest first, spelled as in the table (ü after l as "v")."""
    weights = collections.defaultdict(dict)
    text = pathlib.Path(path).read_text(encoding="utf-8")
    for character, syllable, weight in re.findall(r"^(\S)\t([a-z]+)\t(\d+)$", text, re.MULTILINE):
        syllable = "lve" if syllable == "lue" else syllable
        weights[character][syllable] = max(weights[character].get(syllable, 0), int(weight))
    return {character: sorted(found, key=found.get, reverse=True) for character, found in weights.items()}


def level_one():
    return {bytes([0xB0 + i // 94, 0xA1 + i % 94]).decode("gb2312") for i in range(LEVEL_ONE_COUNT)}


def agreement(table, dictionary, characters):
    known = [character for character in characters if character in dictionary]
    first = sum(1 for character in known if dictionary[character][0] == table[character])
    listed = sum(1 for character in known if table[character] in dictionary[character])
    return len(known), first, listed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=str(DEFAULT_TABLE))
    parser.add_argument("--dictionary", default=DEFAULT_DICTIONARY)
    parser.add_argument("--show", type=int, default=0, help="list this many level-1 disagreements")
    arguments = parser.parse_args()
    table = table_readings(arguments.table)
    dictionary = dictionary_readings(arguments.dictionary)
    common = level_one()
    for name, characters in (("all", table), ("GB2312 level 1", [c for c in table if c in common])):
        known, first, listed = agreement(table, dictionary, characters)
        print(f"{name}: {known} characters in both; the table's reading is the dictionary's heaviest for "
              f"{first} ({100 * first / known:.1f}%) and one it lists for {listed} ({100 * listed / known:.1f}%)")
    shown = [c for c in table if c in common and c in dictionary and dictionary[c][0] != table[c]]
    for character in shown[: arguments.show]:
        print(character, table[character], "/", " ".join(dictionary[character]))


if __name__ == "__main__":
    main()
