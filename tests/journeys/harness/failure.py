"""The one error a journey step raises when what a person expects does not happen."""


class JourneyFailure(AssertionError):
    pass
