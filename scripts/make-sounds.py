#!/usr/bin/env python3
"""Writes the two short signal sounds the editors play when a point from
the tablet snaps (data/sounds): asterisk.wav, a soft rising two-note chime
(to a vertex), and exclamation.wav, a lower, harder double knock (to a
segment).
Mono 16-bit PCM at 22,050 Hz, a tenth of a second or two each."""
import math
import pathlib
import struct
import wave

RATE = 22050


def tone(notes, attack=0.005, release=0.04, volume=0.5, harmonics=(1.0,)):
    """notes: (frequency, seconds) in turn; each note with its own short
    attack and release, so that no note begins or ends with a click."""
    samples = []
    for freq, seconds in notes:
        n = int(RATE * seconds)
        for i in range(n):
            t = i / RATE
            env = min(1.0, t / attack, (seconds - t) / release)
            value = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
            samples.append(volume * env * value / sum(harmonics))
    return samples


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "sounds"
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "asterisk.wav", tone([(1046.5, 0.07), (1568.0, 0.09)], volume=0.4))
    write(folder / "exclamation.wav",
          tone([(392.0, 0.07), (0.0, 0.03), (392.0, 0.09)], release=0.02, volume=0.6, harmonics=(1.0, 0.5, 0.3)))


if __name__ == "__main__":
    main()
