#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/name_detectors.cpp: short texts as UTF-16LE bytes,
the form that fuzz target reads.

    python3 tools/make_name_fuzz_seeds.py
"""
from pathlib import Path

SEEDS = [
    "Dear Dr. Anna Schmidt,\nthanks. Best regards,\nTom Weber",
    "Die M\u00fcller GmbH & Co. KG in Frankfurt am Main. M\u00dcLLER zahlt.",
    "Name: Jan Meier Phone 123\r\nTeam Phoenix\u2028Anna\u200D\U0001F4BB von der Heide will sign.",
    "Employer: Acme Tools & Co; salary is 85k; ticket ABC-12345; Musterstra\u00dfe 12, 10115 Berlin",
]


def main() -> None:
    folder = Path(__file__).resolve().parent.parent / "fuzz" / "corpus" / "name_detectors"
    folder.mkdir(parents=True, exist_ok=True)
    for index, seed in enumerate(SEEDS):
        (folder / f"seed{index}").write_bytes(seed.encode("utf-16-le"))


if __name__ == "__main__":
    main()
