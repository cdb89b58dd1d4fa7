"""The journeys by name, as run_journeys.py and CTest call them."""

from . import accounts, browse, create_song, first_launch, keyboard, long_song, play_song, server_down

JOURNEYS = {
    "accounts": accounts.run,
    "browse": browse.run,
    "create_song": create_song.run,
    "first_launch": first_launch.run,
    "keyboard": keyboard.run,
    "long_song": long_song.run,
    "play_song": play_song.run,
    "server_down": server_down.run,
}
