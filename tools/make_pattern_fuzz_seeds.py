#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/pattern_detectors.cpp: short texts as UTF-16LE bytes,
the form that fuzz target reads.

    python3 tools/make_pattern_fuzz_seeds.py
"""
from pathlib import Path

SEEDS = [
    "Mail anna@example.com or see https://example.com/a_(b). Visit shop.example.de:8443/x?y=1",
    "Hauptstra\u00dfe 5, 10115 Berlin\nAm Markt 3a\r\n221B Baker Street, London NW1 6XE",
    "Address: Musterweg 12a; Card number: 4111 1111 1111 1112, 4111-1111-1111-1111",
    "SSN: 123-45-6789, Steuer-ID 12 345 678 901, Kundennummer: KD-2023-0042, IBAN-ID 7",
    "15.03.2024, 2024-03-15, 15. M\u00e4rz 2024, March 15th, 2024, Tel: 1234 5678, +49 (0)30 1234-5678",
    "DE89 3704 0044 0532 0130 00 ZZ65 1234 5678 9012 \u20ac1.234,56 5 euros Salary: 85kCA$ 2 millionEUR",
    "10.0.0.1 2001:db8::1 ::ffff:1.2.3.4 max.muster at firma punkt de anna [at] example (dot) com",
    "addre\u017f\u017f: Weg 5 \ufb01nance.de pun\u212at \u0661\u0662\u0663-\u0664\u0665-\u0666\u0667\u0668\u0669 e\u0301card 4111111111111111\u200d",
]


def main() -> None:
    folder = Path(__file__).resolve().parent.parent / "fuzz" / "corpus" / "pattern_detectors"
    folder.mkdir(parents=True, exist_ok=True)
    for index, seed in enumerate(SEEDS):
        (folder / f"seed{index}").write_bytes(seed.encode("utf-16-le"))


if __name__ == "__main__":
    main()
