"""Prints the cues of a subtitle file as two widely used readers see them, one JSON array on one line.

Usage: python3 subtitle_cues.py srt|vtt FILE. The text of a cue is its lines joined with one space,
markup tags removed and trimmed, the form in which cue texts are compared.
"""
import json
import re
import sys

TAG = re.compile(r"<[^>]*>")


def plain(lines):
    return TAG.sub("", " ".join(lines)).strip()


def srt_cues(path):
    import srt
    with open(path, encoding="utf-8") as file:
        subtitles = list(srt.parse(file.read()))
    return [{"start": s.start.total_seconds(), "end": s.end.total_seconds(), "text": plain(s.content.split("\n"))}
            for s in subtitles]


def vtt_cues(path):
    import webvtt
    return [{"start": c.start_in_seconds, "end": c.end_in_seconds, "text": plain(c.lines)} for c in webvtt.read(path)]


def main():
    kind, path = sys.argv[1], sys.argv[2]
    cues = srt_cues(path) if kind == "srt" else vtt_cues(path)
    print(json.dumps(cues))


if __name__ == "__main__":
    main()
