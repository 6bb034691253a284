#!/usr/bin/env python3
"""Makes the game's demo music and effects as WAV files, then encodes them to
Ogg Vorbis with oggenc. Run from this folder:

    python3 make_audio_assets.py

Everything is computed here (sines, decays and a little seeded noise); no
outside recordings are used."""
import math
import os
import random
import struct
import subprocess
import wave

RATE = 22050


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples))


def encode(wav, ogg):
    subprocess.run(["oggenc", "-Q", "-q", "3", "-o", ogg, wav], check=True)
    os.remove(wav)


def note_freq(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def pluck(buf, start, freq, seconds, level):
    """A plucked tone (fundamental, octave and a soft fifth above it, decaying)
    added into `buf` from sample `start`, wrapping round its end so the
    buffer loops without a seam."""
    n = len(buf)
    for i in range(int(seconds * RATE)):
        t = i / RATE
        env = math.exp(-t * 3.2) * min(1.0, t * 200.0)
        v = (math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(4 * math.pi * freq * t)
             + 0.12 * math.sin(6 * math.pi * freq * t))
        buf[(start + i) % n] += level * env * v


def pad(buf, start, freq, seconds, level):
    """A slow swell under the melody, also wrapping round the end."""
    n = len(buf)
    count = int(seconds * RATE)
    for i in range(count):
        t = i / RATE
        env = math.sin(math.pi * i / count) ** 2
        v = math.sin(2 * math.pi * freq * t) + 0.5 * math.sin(2 * math.pi * freq * 1.5 * t)
        buf[(start + i) % n] += level * env * v


def music_loop():
    """Eight seconds at 120 beats a minute: an A-minor pentatonic figure in
    eighth notes over two pad chords; made to repeat seamlessly."""
    seconds = 8.0
    buf = [0.0] * int(seconds * RATE)
    eighth = RATE // 4
    # Semitones from A4: A C D E G and the octave above.
    scale = [-12, -9, -7, -5, -2, 0, 3, 5]
    figure = [0, 2, 4, 5, 4, 2, 3, 1, 0, 2, 4, 7, 6, 4, 3, 2,
              1, 3, 5, 6, 5, 3, 4, 2, 0, 2, 4, 5, 4, 2, 1, 0]
    for k, step in enumerate(figure):
        pluck(buf, k * eighth, note_freq(scale[step]), 1.2, 0.16 if k % 4 else 0.22)
    for k, root in enumerate([-24, -19, -21, -17]):
        pad(buf, k * 2 * RATE, note_freq(root), 2.6, 0.08)
    return buf


def ground_click():
    """A short, dull knock: a falling low tone with a touch of noise."""
    rnd = random.Random(7)
    out = []
    for i in range(int(0.11 * RATE)):
        t = i / RATE
        freq = 260.0 - 900.0 * t
        env = math.exp(-t * 45.0) * min(1.0, t * 800.0)
        out.append(0.55 * env * math.sin(2 * math.pi * freq * t) + 0.12 * env * (rnd.random() * 2 - 1))
    return out


def dialog_slide():
    """A soft whoosh for sliding panels: noise swept through a rising band."""
    rnd = random.Random(11)
    out = []
    low = 0.0
    length = 0.32
    for i in range(int(length * RATE)):
        t = i / RATE
        env = math.sin(math.pi * t / length) ** 2
        # A one-pole low-pass whose corner rises: the rush brightens.
        k = 0.02 + 0.25 * t / length
        low += k * ((rnd.random() * 2 - 1) - low)
        out.append(0.9 * env * low)
    return out


def typing_click(variant):
    """One key of a typewriter-like keyboard: a short tick of noise over a
    small knock; the four variants differ in pitch and grain."""
    rnd = random.Random(100 + variant)
    freq = [1900.0, 2300.0, 1600.0, 2700.0][variant]
    out = []
    for i in range(int(0.05 * RATE)):
        t = i / RATE
        env = math.exp(-t * 120.0) * min(1.0, t * 3000.0)
        tick = math.sin(2 * math.pi * freq * t) * 0.25 + (rnd.random() * 2 - 1) * 0.35
        knock = 0.3 * math.exp(-t * 60.0) * math.sin(2 * math.pi * (180.0 + 40 * variant) * t)
        out.append(env * tick + knock)
    return out


def chime(freqs, seconds, level):
    """A soft bell: each partial decays on its own."""
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        v = 0.0
        for k, f in enumerate(freqs):
            v += math.exp(-t * (4.0 + 2.0 * k)) * math.sin(2 * math.pi * f * t) / (k + 1)
        out.append(level * v * min(1.0, t * 400.0))
    return out


def music_sample():
    """Three plucked notes rising (the music slider's sample)."""
    buf = [0.0] * int(1.4 * RATE)
    for k, step in enumerate([-9, -5, 0]):
        pluck(buf, k * RATE // 5, note_freq(step), 0.9, 0.3)
    return buf


def voice_sample():
    """A hummed vowel gliding up and down (the voice slider's sample): a
    buzzing source through two formant-like resonances."""
    out = []
    seconds = 0.9
    phase = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        pitch = 170.0 + 40.0 * math.sin(math.pi * t / seconds)
        phase += pitch / RATE
        v = 0.0
        for h in range(1, 18):
            f = h * pitch
            gain = math.exp(-((f - 700.0) / 220.0) ** 2) + 0.6 * math.exp(-((f - 1200.0) / 260.0) ** 2)
            v += gain * math.sin(2 * math.pi * h * phase) / h ** 0.5
        env = math.sin(math.pi * t / seconds) ** 0.6
        out.append(0.35 * env * v)
    return out


if __name__ == "__main__":
    write_wav("music/walkdemo_loop.wav", music_loop())
    encode("music/walkdemo_loop.wav", "music/walkdemo_loop.ogg")
    write_wav("sfx/clicksound_ground_invalid.wav", ground_click())
    encode("sfx/clicksound_ground_invalid.wav", "sfx/clicksound_ground_invalid.ogg")
    write_wav("sfx/dialog_slide.wav", dialog_slide())
    encode("sfx/dialog_slide.wav", "sfx/dialog_slide.ogg")
    for v in range(4):
        name = "sfx/sfx_typing_%02d" % (v + 1)
        write_wav(name + ".wav", typing_click(v))
        encode(name + ".wav", name + ".ogg")
    write_wav("sfx/button_rollover.wav", chime([880.0, 1320.0, 2200.0], 0.6, 0.45))
    encode("sfx/button_rollover.wav", "sfx/button_rollover.ogg")
    write_wav("sfx/button_rollover_music.wav", music_sample())
    encode("sfx/button_rollover_music.wav", "sfx/button_rollover_music.ogg")
    write_wav("sfx/button_rollover_vox.wav", voice_sample())
    encode("sfx/button_rollover_vox.wav", "sfx/button_rollover_vox.ogg")
