"""The journeys by name, as run_journeys.py and CTest call them."""

from . import first_launch

JOURNEYS = {
    "first_launch": first_launch.run,
}
