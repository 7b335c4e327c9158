#!/usr/bin/python3
"""Parses every sentence of the given .nmea files with an independent NMEA
0183 parser and checks the field count of each sentence kind."""
import sys

import pynmea2


def expected_fields(kind, fields, beams):
    if kind == "I":
        return 7
    if kind == "S":
        return 13
    if kind == "C":
        return 18 if beams == 4 else 15
    if kind == "W":
        return 21
    if kind == "B":
        return 13
    if kind == "E":
        return 6 + int(fields[5])
    if kind == "F":
        return 7 + int(fields[6])
    raise ValueError("unknown sentence $PVLM" + kind)


def check(path):
    errors = 0
    count = 0
    beams = 0
    with open(path, newline="") as f:
        for number, line in enumerate(f, 1):
            text = line.rstrip("\r\n")
            try:
                sentence = pynmea2.parse(text, check=True)
                kind, fields = sentence.data[0], sentence.data[1:]
                if sentence.manufacturer != "VLM":
                    raise ValueError("not a $PVLM sentence")
                if kind == "I":
                    beams = int(fields[2])
                if len(fields) != expected_fields(kind, fields, beams):
                    raise ValueError("%d fields" % len(fields))
                if kind == "C" and sum(1 for v in fields[3:3 + min(beams, 4)] if v) != beams:
                    raise ValueError("velocities do not match %d beams" % beams)
                count += 1
            except (pynmea2.ParseError, ValueError, IndexError) as e:
                print("%s:%d: %s: %s" % (path, number, e, text))
                errors += 1
    return count, errors


def main():
    total = errors = 0
    for path in sys.argv[1:]:
        n, e = check(path)
        total += n
        errors += e
    print("%d sentences, %d errors" % (total, errors))
    return 1 if errors or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
