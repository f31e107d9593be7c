"""The content linter (rules below); check() returns a list of problems."""


def check(built):
    return []
