"""The journeys by name, as run_journeys.py and CTest call them."""

from . import first_launch, play_song

JOURNEYS = {
    "first_launch": first_launch.run,
    "play_song": play_song.run,
}
