#!/usr/bin/env python3
"""Synthesises every sound effect and every piece of music the game ships.

Everything is computed from scratch with the Python standard library (oscillators, envelopes,
filters, noise from seeded generators), written as 16-bit WAV and encoded to Ogg Vorbis with
oggenc (vorbis-tools). The seeds and the Ogg serial numbers are fixed, so two runs give the same
files byte for byte.

Output (under the data folder, default: the repository's data/):
  sfx/sfx.xml and sfx/<name>.ogg      the sound list and the sound effects (mono, 22050 Hz)
  music/<name>.music and .ogg         music descriptions and their loops (stereo, 22050 Hz),
                                      race tunes with a "_fast" variant for the end of a race

Usage: tools/make-audio.py [--data DIR] [--only sfx|music] [--jobs N] [--keep-wav DIR]
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from array import array
from concurrent.futures import ProcessPoolExecutor

SFX_RATE = 22050
MUSIC_RATE = 22050
SFX_QUALITY = "3"
MUSIC_QUALITY = "2"
TWO_PI = 2.0 * math.pi
COMPOSER = "The Quavaro team"


# ---------------------------------------------------------------------------------------------
# Small signal toolkit (lists of floats, one sample per entry)
# ---------------------------------------------------------------------------------------------

def zeros(n):
    return [0.0] * n


def seconds(t, rate=SFX_RATE):
    return int(round(t * rate))


def noise(n, rng):
    u = rng.uniform
    return [u(-1.0, 1.0) for _ in range(n)]


def lowpass(x, cutoff, rate=SFX_RATE, state=0.0):
    """One-pole low-pass filter."""
    a = 1.0 - math.exp(-TWO_PI * cutoff / rate)
    y = state
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y += a * (v - y)
        out[i] = y
    return out


def highpass(x, cutoff, rate=SFX_RATE):
    lp = lowpass(x, cutoff, rate)
    return [a - b for a, b in zip(x, lp)]


def biquad_bandpass(x, freq, q, rate=SFX_RATE, freq_env=None, block=32):
    """Resonant band-pass (constant peak gain). freq_env(i) may move the centre over time."""
    out = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    b0 = b2 = a1 = a2 = 0.0
    for start in range(0, len(x), block):
        f = freq_env(start) if freq_env else freq
        f = min(max(f, 20.0), rate * 0.45)
        w = TWO_PI * f / rate
        alpha = math.sin(w) / (2.0 * q)
        a0 = 1.0 + alpha
        b0 = alpha / a0
        b2 = -alpha / a0
        a1 = -2.0 * math.cos(w) / a0
        a2 = (1.0 - alpha) / a0
        for i in range(start, min(start + block, len(x))):
            v = x[i]
            y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
            x2 = x1
            x1 = v
            y2 = y1
            y1 = y
            out[i] = y
    return out


def circular(filter_fn, x, *args, **kwargs):
    """Filters a loop so that its end flows into its start: the filter runs over two copies and
    the second copy (with a settled filter state) is kept."""
    y = filter_fn(x + x, *args, **kwargs)
    return y[len(x):]


def sine_sweep(n, f0, f1, rate=SFX_RATE, curve=1.0, phase=0.0):
    out = [0.0] * n
    for i in range(n):
        t = i / max(n - 1, 1)
        f = f0 + (f1 - f0) * (t ** curve)
        phase += TWO_PI * f / rate
        out[i] = math.sin(phase)
    return out


def osc(n, freq_fn, shape="sine", rate=SFX_RATE):
    """An oscillator whose frequency is freq_fn(sample index)."""
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        phase += freq_fn(i) / rate
        p = phase - math.floor(phase)
        if shape == "sine":
            v = math.sin(TWO_PI * p)
        elif shape == "square":
            v = 1.0 if p < 0.5 else -1.0
        elif shape == "saw":
            v = 2.0 * p - 1.0
        else:  # triangle
            v = 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p
        out[i] = v
    return out


def env_exp(n, decay, rate=SFX_RATE, attack=0.002):
    """Fast attack, exponential decay (decay = seconds to fall to 1/e)."""
    na = max(1, int(attack * rate))
    k = math.exp(-1.0 / (decay * rate))
    out = [0.0] * n
    g = 1.0
    for i in range(n):
        if i < na:
            out[i] = i / na
        else:
            out[i] = g
            g *= k
    return out


def env_adsr(n, a, d, s, r, rate=SFX_RATE):
    na, nd, nr = int(a * rate), int(d * rate), int(r * rate)
    out = [0.0] * n
    for i in range(n):
        if i < na:
            v = i / max(na, 1)
        elif i < na + nd:
            v = 1.0 - (1.0 - s) * (i - na) / max(nd, 1)
        else:
            v = s
        if i >= n - nr:
            v *= (n - i) / max(nr, 1)
        out[i] = v
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def scale(a, g):
    return [x * g for x in a]


def add_into(dst, src, at=0, gain=1.0):
    """Adds src into dst starting at sample 'at' (clipped to dst's length)."""
    end = min(len(dst), at + len(src))
    if end <= at:
        return dst
    dst[at:end] = [d + gain * s for d, s in zip(dst[at:end], src)]
    return dst


def add_wrapped(dst, src, at, gain=1.0):
    """Adds src into the loop dst starting at 'at', wrapping past the end to the start."""
    n = len(dst)
    at %= n
    pos = 0
    while pos < len(src):
        chunk = min(len(src) - pos, n - at)
        dst[at:at + chunk] = [d + gain * s for d, s in zip(dst[at:at + chunk], src[pos:pos + chunk])]
        pos += chunk
        at = 0
    return dst


def fade_edges(x, fade_in=0.003, fade_out=0.02, rate=SFX_RATE):
    n = len(x)
    ni, no = min(n, int(fade_in * rate)), min(n, int(fade_out * rate))
    for i in range(ni):
        x[i] *= i / ni
    for i in range(no):
        x[n - 1 - i] *= i / no
    return x


def normalize(x, peak=0.85):
    m = max(1e-9, max(abs(v) for v in x))
    return [v * peak / m for v in x]


def soft_clip(x, drive=1.0):
    return [math.tanh(v * drive) for v in x]


def mtof(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


# ---------------------------------------------------------------------------------------------
# Band-limited wavetable voices for melodic sounds (shared by the music and the jingles)
# ---------------------------------------------------------------------------------------------

TABLE_SIZE = 2048
_tables = {}


def wavetable(shape, harmonics):
    key = (shape, harmonics)
    if key in _tables:
        return _tables[key]
    t = [0.0] * (TABLE_SIZE + 1)
    for h in range(1, harmonics + 1):
        if shape == "saw":
            amp = 1.0 / h
        elif shape == "square":
            amp = 1.0 / h if h % 2 else 0.0
        elif shape == "triangle":
            amp = (1.0 / (h * h)) * (1 if (h // 2) % 2 == 0 else -1) if h % 2 else 0.0
        elif shape == "organ":
            amp = {1: 1.0, 2: 0.5, 3: 0.35, 4: 0.25, 6: 0.12, 8: 0.1}.get(h, 0.0)
        elif shape == "pulse":  # 25 % pulse: nasal, chiptune-like
            amp = math.sin(math.pi * h * 0.25) / h
        elif shape == "bell":
            amp = {1: 1.0, 2: 0.3, 3: 0.5, 5: 0.25, 7: 0.12}.get(h, 0.0)
        else:  # sine
            amp = 1.0 if h == 1 else 0.0
        if amp == 0.0:
            continue
        for i in range(TABLE_SIZE):
            t[i] += amp * math.sin(TWO_PI * h * i / TABLE_SIZE)
    m = max(abs(v) for v in t) or 1.0
    t = [v / m for v in t]
    t[TABLE_SIZE] = t[0]
    _tables[key] = t
    return t


class Voice:
    """A melodic instrument: wavetable oscillator, ADSR, optional vibrato and low-pass."""

    def __init__(self, shape, a=0.005, d=0.1, s=0.7, r=0.08, max_harm=24, vibrato=0.0,
                 vib_rate=5.5, cutoff=None, detune=0.0, pluck=0.0):
        self.shape, self.a, self.d, self.s, self.r = shape, a, d, s, r
        self.max_harm, self.vibrato, self.vib_rate = max_harm, vibrato, vib_rate
        self.cutoff, self.detune, self.pluck = cutoff, detune, pluck
        self._cache = {}

    def render(self, midi, dur, rate):
        key = (midi, int(dur * rate), rate)
        if key in self._cache:
            return self._cache[key]
        f = mtof(midi)
        harm = max(1, min(self.max_harm, int(rate * 0.45 / f)))
        table = wavetable(self.shape, harm)
        held = int(dur * rate)
        n = held + int(self.r * rate)
        na, nd = max(1, int(self.a * rate)), max(1, int(self.d * rate))
        out = [0.0] * n
        oscs = [(f, 0.0)] if self.detune == 0.0 else [(f * (1 + self.detune), 0.0),
                                                       (f * (1 - self.detune), 0.37)]
        vib_delay = int(0.12 * rate)
        for freq, phase0 in oscs:
            phase = phase0
            inc = freq * TABLE_SIZE / rate
            vr = TWO_PI * self.vib_rate / rate
            vd = self.vibrato
            for i in range(n):
                if vd and i > vib_delay:
                    ph = phase + 0.0
                    phase += inc * (1.0 + vd * math.sin(vr * (i - vib_delay)))
                else:
                    ph = phase
                    phase += inc
                ph %= TABLE_SIZE
                k = int(ph)
                frac = ph - k
                out[i] += table[k] + (table[k + 1] - table[k]) * frac
        level = 0.0
        s = self.s
        rel_start = None
        for i in range(n):
            if i < held:
                if i < na:
                    level = i / na
                elif i < na + nd:
                    level = 1.0 - (1.0 - s) * (i - na) / nd
                else:
                    level = s
                rel_start = level
                out[i] *= level
            else:
                out[i] *= rel_start * (1.0 - (i - held) / (n - held))
        if self.pluck:
            k = math.exp(-1.0 / (self.pluck * rate))
            g = 1.0
            for i in range(n):
                out[i] *= g
                g *= k
        if self.cutoff:
            out = lowpass(out, min(self.cutoff * f, rate * 0.45), rate)
        if self.detune:
            out = [v * 0.6 for v in out]
        self._cache[key] = out
        return out


# ---------------------------------------------------------------------------------------------
# Drum kit (per tune, from a seed)
# ---------------------------------------------------------------------------------------------

def make_kit(rate, seed, tone=1.0):
    rng = random.Random(seed)
    kit = {}
    n = int(0.35 * rate)
    kick = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / rate
        f = 45.0 * tone + 110.0 * math.exp(-t * 28.0)
        phase += TWO_PI * f / rate
        kick[i] = math.sin(phase) * math.exp(-t * 9.0)
    click = lowpass(noise(int(0.004 * rate), rng), 3000, rate)
    add_into(kick, click, 0, 0.3)
    kit["kick"] = normalize(kick, 1.0)

    n = int(0.22 * rate)
    sn_noise = highpass(noise(n, rng), 1200, rate)
    snare = [0.0] * n
    for i in range(n):
        t = i / rate
        snare[i] = (0.75 * sn_noise[i] * math.exp(-t * 20.0)
                    + 0.45 * math.sin(TWO_PI * 190.0 * tone * t) * math.exp(-t * 30.0))
    kit["snare"] = normalize(snare, 0.9)

    n = int(0.2 * rate)
    cl = highpass(noise(n, rng), 900, rate)
    clap = [0.0] * n
    for i in range(n):
        t = i / rate
        burst = sum(math.exp(-max(0.0, t - o) * 60.0) for o in (0.0, 0.011, 0.022) if t >= o)
        clap[i] = cl[i] * (0.4 * burst + math.exp(-t * 14.0))
    kit["clap"] = normalize(biquad_bandpass(clap, 1400, 1.2, rate), 0.8)

    for name, length, dec in (("hat", 0.06, 70.0), ("open_hat", 0.3, 11.0)):
        n = int(length * rate)
        h = highpass(highpass(noise(n, rng), 5000, rate), 5000, rate)
        kit[name] = normalize([v * math.exp(-(i / rate) * dec) for i, v in enumerate(h)], 0.6)

    n = int(1.4 * rate)
    c = highpass(noise(n, rng), 3500, rate)
    kit["crash"] = normalize([v * math.exp(-(i / rate) * 2.6) for i, v in enumerate(c)], 0.6)

    n = int(0.3 * rate)
    tom = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / rate
        phase += TWO_PI * (120.0 * tone + 60.0 * math.exp(-t * 20.0)) / rate
        tom[i] = math.sin(phase) * math.exp(-t * 10.0)
    kit["tom"] = normalize(tom, 0.8)
    kit["shaker"] = normalize([v * math.exp(-(i / rate) * 40.0) for i, v in
                               enumerate(highpass(noise(int(0.08 * rate), rng), 6000, rate))], 0.4)
    return kit


# Drum patterns: one bar of sixteen steps per instrument ('x' hit, 'o' soft hit, '.' rest).
DRUM_STYLES = {
    "rock": {"kick": "x.....x.x.......", "snare": "....x.......x...",
             "hat": "x.x.x.x.x.x.x.x."},
    "drive": {"kick": "x...x...x...x...", "clap": "....x.......x...",
              "hat": "..x...x...x...x.", "open_hat": "..o...o...o...o.", "shaker": "xoxoxoxoxoxoxoxo"},
    "shuffle": {"kick": "x.....x...x.....", "snare": "....x..o....x...",
                "hat": "x..xx..xx..xx..x"},
    "pop": {"kick": "x.......x.x.....", "snare": "....x.......x...",
            "hat": "x.xox.xox.xox.xo"},
    "march": {"kick": "x...x...x...x...", "snare": "....x..o....x.oo",
              "hat": "x.x.x.x.x.x.x.x."},
    "half": {"kick": "x.........x.....", "snare": "........x.......",
             "hat": "x...x...x...x..."},
    "lounge": {"kick": "x.......x.......", "snare": "....o.......o...",
               "hat": "x..xx..xx..xx..x"},
}
DRUM_GAIN = {"kick": 0.9, "snare": 0.55, "clap": 0.5, "hat": 0.22, "open_hat": 0.18,
             "crash": 0.35, "tom": 0.5, "shaker": 0.12}
DRUM_PAN = {"kick": 0.0, "snare": 0.05, "clap": -0.05, "hat": 0.35, "open_hat": 0.35,
            "crash": -0.3, "tom": -0.2, "shaker": -0.4}


# ---------------------------------------------------------------------------------------------
# Composition
# ---------------------------------------------------------------------------------------------

MODES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "harmonic": [0, 2, 3, 5, 7, 8, 11],
}

# Rhythms of one bar in eighth notes; a negative length is a rest.
RHYTHMS = [
    [2, 2, 2, 2], [3, 3, 2], [1, 1, 2, 2, 2], [2, 1, 1, 2, 2], [4, 2, 2],
    [2, 2, 4], [3, 1, 2, 2], [1, 1, 1, 1, 4], [2, -1, 1, 2, 2], [6, 2], [-2, 2, 2, 2],
]


def degree_to_midi(root, mode, degree):
    steps = MODES[mode]
    octave, idx = divmod(degree, 7)
    return root + 12 * octave + steps[idx]


def chord_degrees(deg, seventh=False):
    return [deg, deg + 2, deg + 4] + ([deg + 6] if seventh else [])


class Tune:
    def __init__(self, name, title, root, mode, bpm, sections, progressions, seed,
                 lead, drums, bass="root8", comp="arp", tracks="", fast=True, gain=1.0,
                 swing=0.0, lead_octave=0, sevenths=False, fill=True):
        self.name, self.title, self.root, self.mode, self.bpm = name, title, root, mode, bpm
        self.sections, self.progressions, self.seed = sections, progressions, seed
        self.lead, self.drums, self.bass, self.comp = lead, drums, bass, comp
        self.tracks, self.fast, self.gain, self.swing = tracks, fast, gain, swing
        self.lead_octave, self.sevenths, self.fill = lead_octave, sevenths, fill


def compose_phrase(rng, tune, chords, prev_degree):
    """A melody over a list of bar chords: notes as (bar, eighth, length in eighths, degree).
    Bars alternate two rhythms, the third bar repeats the first one's contour moved to its own
    chord (a sequence), and the last bar ends on the chord's root: phrases that sound composed
    rather than random."""
    notes = []
    r_a, r_b = rng.choice(RHYTHMS), rng.choice(RHYTHMS)
    deg = prev_degree
    for bar, chord in enumerate(chords):
        tones = chord_degrees(chord, tune.sevenths)
        last_bar = bar == len(chords) - 1
        if bar == 2 and not last_bar:
            shift = (chord - chords[0]) % 7
            if shift > 3:
                shift -= 7
            for _, pos, length, d in [nt for nt in notes if nt[0] == 0]:
                deg = max(-3, min(9, d + shift))
                notes.append((bar, pos, length, deg))
            continue
        rhythm = r_a if bar % 2 == 0 else r_b
        if last_bar:
            rhythm = rng.choice([[2, 2, 4], [4, 4], [2, 6], [3, 5], [1, 1, 2, 4]])
        pos = 0
        for j, length in enumerate(rhythm):
            if length < 0:
                pos -= length
                continue
            if pos % 4 == 0 or j == 0:
                # land on the chord tone closest to where the line is
                cands = [t + 7 * o for t in tones for o in (-1, 0, 1)]
                cands.sort(key=lambda c: (abs(c - deg), rng.random()))
                deg = cands[rng.choice([0, 0, 0, 1])]
            else:
                deg += rng.choice([-2, -1, -1, 1, 1, 2])
            if last_bar and j == len(rhythm) - 1:
                deg = min((chord + 7 * o for o in (-1, 0, 1)), key=lambda c: abs(c - deg))
            deg = max(-3, min(9, deg))
            notes.append((bar, pos, length, deg))
            pos += length
    return notes, deg


def render_tune(tune, tempo_scale=1.0, rate=MUSIC_RATE, extra_drive=False):
    """Renders a tune as a seamless stereo loop; returns (left, right)."""
    rng = random.Random(tune.seed)
    bpm = tune.bpm * tempo_scale
    eighth = 30.0 / bpm
    bar_len = 8 * eighth
    bars = []  # (section letter, chord degree) per bar
    for sec in tune.sections:
        bars += [(sec, c) for c in tune.progressions[sec[0]]]
    total = len(bars)
    n = int(round(total * bar_len * rate))
    left, right = zeros(n), zeros(n)

    def at(bar, eighths):
        # swing pushes the off-beat eighths late
        e = eighths
        if tune.swing and int(e) % 2 == 1 and e == int(e):
            e += tune.swing
        return int(round((bar * bar_len + e * eighth) * rate))

    def put(sig, start, gain, pan):
        gl = gain * math.cos((pan + 1.0) * math.pi / 4.0) * math.sqrt(2.0)
        gr = gain * math.sin((pan + 1.0) * math.pi / 4.0) * math.sqrt(2.0)
        add_wrapped(left, sig, start, gl)
        add_wrapped(right, sig, start, gr)

    # melody: motif per section letter so repeated sections are recognisable
    lead_oct = tune.root + 12 * tune.lead_octave
    motifs = {}
    deg = 4
    lead_send = zeros(n)
    bar_index = 0
    for sec in tune.sections:
        chords = tune.progressions[sec[0]]
        if sec in motifs:
            phrase = motifs[sec]
        else:
            base = motifs.get(sec[0])
            if base is not None:
                # a variation: same opening bars, a new ending
                keep = len(chords) // 2
                tail, deg = compose_phrase(rng, tune, chords[keep:], base[-1][3])
                phrase = [nt for nt in base if nt[0] < keep] + [(b + keep, p, ln, d) for b, p, ln, d in tail]
            else:
                phrase, deg = compose_phrase(rng, tune, chords, deg)
            motifs[sec] = phrase
            motifs.setdefault(sec[0], phrase)
        for b, pos, length, d in phrase:
            midi = degree_to_midi(lead_oct, tune.mode, d)
            sig = tune.lead.render(midi, length * eighth * 0.92, rate)
            start = at(bar_index + b, pos)
            put(sig, start, 0.34, -0.12)
            add_wrapped(lead_send, sig, start, 0.34)
        bar_index += len(chords)

    # bass, accompaniment and drums, bar by bar
    kit = make_kit(rate, tune.seed + 1)
    style = DRUM_STYLES[tune.drums]
    bass_voice = Voice("saw", a=0.004, d=0.12, s=0.6, r=0.05, max_harm=12, cutoff=5.0)
    if tune.bass == "walk":
        bass_voice = Voice("triangle", a=0.004, d=0.2, s=0.5, r=0.06, max_harm=9)
    pad = Voice("saw", a=0.25, d=0.4, s=0.7, r=0.4, max_harm=10, cutoff=4.0, detune=0.004)
    pluck = Voice("pulse", a=0.002, d=0.08, s=0.25, r=0.05, max_harm=14, pluck=0.12, cutoff=6.0)
    stab = Voice("organ", a=0.004, d=0.1, s=0.5, r=0.06, max_harm=8)
    bass_root = tune.root - 24
    for bi, (sec, chord) in enumerate(bars):
        tones = chord_degrees(chord, tune.sevenths)
        root_m = degree_to_midi(bass_root, tune.mode, chord % 7)
        fifth_m = degree_to_midi(bass_root, tune.mode, chord % 7 + 4)
        # bass line
        if tune.bass == "root8":
            for e in range(8):
                m = root_m + (12 if e in (3, 7) else 0)
                put(bass_voice.render(m, eighth * 0.8, rate), at(bi, e), 0.42, 0.0)
        elif tune.bass == "pump":
            for e, m in zip(range(0, 8, 2), (root_m, fifth_m, root_m + 12, fifth_m)):
                put(bass_voice.render(m, eighth * 1.6, rate), at(bi, e), 0.45, 0.0)
        elif tune.bass == "walk":
            nxt = bars[(bi + 1) % total][1]
            target = degree_to_midi(bass_root, tune.mode, nxt % 7)
            line = [root_m, degree_to_midi(bass_root, tune.mode, chord % 7 + 2), fifth_m,
                    target + (1 if rng.random() < 0.5 else -1)]
            for e, m in zip(range(0, 8, 2), line):
                put(bass_voice.render(m, eighth * 1.8, rate), at(bi, e), 0.55, 0.0)
        else:  # long notes
            put(bass_voice.render(root_m, bar_len * 0.95, rate), at(bi, 0), 0.4, 0.0)
        # accompaniment
        chord_midis = [degree_to_midi(tune.root - 12, tune.mode, t) for t in tones]
        if tune.comp in ("arp", "pad_arp"):
            pattern = [0, 1, 2, 1 + len(tones) - 2, 0, 2, 1, len(tones) - 1]
            for s16 in range(16):
                m = chord_midis[pattern[s16 % 8] % len(chord_midis)] + (12 if s16 >= 8 else 0)
                put(pluck.render(m, eighth * 0.45, rate), at(bi, s16 / 2.0), 0.13, 0.45)
        if tune.comp in ("pad", "pad_arp"):
            for m in chord_midis:
                put(pad.render(m, bar_len, rate), at(bi, 0),
                    0.09, -0.3 if m % 2 else 0.3)
        if tune.comp == "stabs":
            for e in (1, 3, 5, 7) if bi % 2 else (1, 3, 4, 6):
                for m in chord_midis:
                    put(stab.render(m, eighth * 0.6, rate), at(bi, e), 0.09, 0.3)
        # drums
        last_of_section = (bi + 1) % 8 == 0
        for inst, pat in style.items():
            steps = pat
            if extra_drive and inst == "hat":
                steps = "x" * 16
            for s16, ch in enumerate(steps):
                if ch == ".":
                    continue
                if tune.fill and last_of_section and s16 >= 12 and inst in ("snare", "clap", "kick"):
                    continue
                vel = 1.0 if ch == "x" else 0.5
                put(kit[inst], at(bi, s16 / 2.0), DRUM_GAIN[inst] * vel, DRUM_PAN[inst])
        if tune.fill and last_of_section:
            for k, s16 in enumerate((12, 13, 14, 15)):
                drum = "tom" if k < 2 else ("snare" if "snare" in style else "clap")
                put(kit[drum], at(bi, s16 / 2.0), DRUM_GAIN[drum] * (0.7 + 0.1 * k), -0.2 + 0.15 * k)
        if bi % 8 == 0 and tune.drums != "half":
            put(kit["crash"], at(bi, 0), DRUM_GAIN["crash"], DRUM_PAN["crash"])

    # a ping-pong echo on the melody, dotted eighth, run round the loop twice so it wraps
    delay = int(3 * eighth * rate / 2)
    fb, wet = 0.35, 0.22
    dl, dr = zeros(delay), zeros(delay)
    idx = 0
    for lap in range(2):
        for i in range(n):
            el, er = dl[idx], dr[idx]
            dl[idx] = lead_send[i] + er * fb
            dr[idx] = el * fb
            if lap == 1:
                left[i] += wet * er
                right[i] += wet * el
            idx = (idx + 1) % delay

    peak = max(max(abs(v) for v in left), max(abs(v) for v in right), 1e-9)
    g = 0.95 / peak * 1.25
    left = [math.tanh(v * g) * 0.88 for v in left]
    right = [math.tanh(v * g) * 0.88 for v in right]
    return left, right


# ---------------------------------------------------------------------------------------------
# The tunes
# ---------------------------------------------------------------------------------------------

def tunes():
    lead_square = Voice("square", a=0.01, d=0.1, s=0.75, r=0.06, max_harm=15, vibrato=0.004, cutoff=7.0)
    lead_saw = Voice("saw", a=0.01, d=0.15, s=0.7, r=0.08, max_harm=18, vibrato=0.005, cutoff=6.0,
                     detune=0.003)
    lead_marimba = Voice("bell", a=0.002, d=0.3, s=0.0, r=0.1, max_harm=7, pluck=0.25)
    lead_pulse = Voice("pulse", a=0.005, d=0.08, s=0.7, r=0.05, max_harm=16, vibrato=0.003, cutoff=8.0)
    lead_brass = Voice("saw", a=0.03, d=0.1, s=0.85, r=0.1, max_harm=14, vibrato=0.005, cutoff=3.5,
                       detune=0.002)
    lead_soft = Voice("triangle", a=0.04, d=0.2, s=0.6, r=0.3, max_harm=9, vibrato=0.006)
    lead_organ = Voice("organ", a=0.01, d=0.2, s=0.6, r=0.12, max_harm=8, vibrato=0.004)
    return [
        Tune("main_theme", "Quavaro Main Theme", 62, "major", 120, ["A", "A2", "B", "A3"],
             {"A": [0, 4, 5, 3], "B": [3, 4, 2, 5]}, 101, lead_pulse, "pop", bass="pump",
             comp="pad_arp", fast=False),
        Tune("sunny_circuit", "Sunny Circuit", 67, "mixolydian", 150, ["A", "A2", "B", "B2", "A", "C"],
             {"A": [0, 6, 3, 0], "B": [3, 0, 6, 4], "C": [5, 3, 6, 4]}, 202, lead_square, "rock",
             tracks="jungle tutorial"),
        Tune("ember_run", "Ember Run", 64, "harmonic", 160, ["A", "A2", "B", "A3", "C", "B"],
             {"A": [0, 5, 3, 4], "B": [5, 3, 0, 4], "C": [3, 4, 2, 5]}, 303, lead_saw, "drive",
             comp="stabs", tracks="emberhold"),
        Tune("canopy_chase", "Canopy Chase", 65, "dorian", 138, ["A", "A2", "B", "A3"],
             {"A": [0, 3, 0, 4], "B": [2, 3, 1, 4]}, 404, lead_marimba, "shuffle", bass="walk",
             comp="arp", swing=0.33, sevenths=True, tracks="jungle"),
        Tune("meadow_drift", "Meadow Drift", 69, "major", 132, ["A", "A2", "B", "A3"],
             {"A": [0, 3, 4, 0], "B": [5, 3, 1, 4]}, 505, lead_organ, "pop", bass="root8",
             comp="pad_arp", tracks="overworld"),
        Tune("win_theme", "Victory Lap", 60, "major", 126, ["A", "A2", "B", "A3"],
             {"A": [0, 3, 4, 0], "B": [3, 0, 1, 4]}, 606, lead_brass, "march", bass="pump",
             comp="pad", fast=False, lead_octave=1),
        Tune("lose_theme", "Next Time, Maybe", 57, "minor", 84, ["A", "B", "A2"],
             {"A": [0, 5, 3, 4], "B": [5, 2, 3, 4]}, 707, lead_soft, "half", bass="long",
             comp="pad", fast=False, fill=False),
        Tune("race_summary", "Results Lounge", 58, "major", 104, ["A", "A2", "B", "A3"],
             {"A": [0, 5, 1, 4], "B": [3, 2, 1, 4]}, 808, lead_marimba, "lounge", bass="walk",
             comp="pad", swing=0.3, sevenths=True, fast=False, fill=False, lead_octave=1),
    ]


def music_description(t):
    attrs = [("title", t.title), ("composer", COMPOSER), ("file", t.name + ".ogg"),
             ("gain", "%.2f" % t.gain)]
    if t.tracks:
        attrs.append(("tracks", t.tracks))
    attrs.append(("fast", "true" if t.fast else "false"))
    if t.fast:
        attrs.append(("fast-filename", t.name + "_fast.ogg"))
    body = "\n       ".join('%s="%s"' % (k, xml_escape(v)) for k, v in attrs)
    return '<?xml version="1.0"?>\n<music %s/>\n' % body


def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


# ---------------------------------------------------------------------------------------------
# Sound effects
# ---------------------------------------------------------------------------------------------

def engine_loop(freq_target, cycles, seed, resonance, grit):
    """An engine: one combustion pulse per period, each a decaying resonance with some noise.
    The period is a whole number of samples and the loop a whole number of periods, so the
    loop repeats without a seam."""
    rng = random.Random(seed)
    period = int(round(SFX_RATE / freq_target))
    n = period * cycles
    out = zeros(n)
    pulse_len = period * 3
    for c in range(cycles):
        amp = 1.0 + rng.uniform(-0.15, 0.15) + (0.25 if c % 2 == 0 else 0.0)
        res = resonance * (1.0 + rng.uniform(-0.03, 0.03))
        nz = noise(pulse_len, rng)
        pulse = [0.0] * pulse_len
        for i in range(pulse_len):
            t = i / SFX_RATE
            e = math.exp(-i / (period * 0.45))
            pulse[i] = e * (math.sin(TWO_PI * res * t) + grit * nz[i])
        add_wrapped(out, pulse, c * period, amp)
    f0 = SFX_RATE / period
    for i in range(n):  # steady rumble at half the firing rate (even cycles keep it seamless)
        out[i] += 0.5 * math.sin(math.pi * f0 * i / SFX_RATE)
    out = circular(lowpass, out, resonance * 2.2)
    return normalize(soft_clip(normalize(out, 1.0), 1.6), 0.8)


def tone_seq(notes, shape="square", rate=SFX_RATE, gap=0.0, decay=None, harm=12):
    """A short melodic figure: (midi, seconds) pairs on a plucked or held wavetable voice."""
    v = Voice(shape, a=0.004, d=0.05, s=0.8 if decay is None else 0.3, r=0.04, max_harm=harm,
              pluck=decay or 0.0)
    total = sum(d for _, d in notes) + gap * len(notes) + 0.3
    out = zeros(seconds(total, rate))
    t = 0.0
    for m, d in notes:
        if m is not None:
            add_into(out, v.render(m, d, rate), seconds(t, rate), 1.0)
        t += d + gap
    return out


def fanfare(seed, chords, melody, beat, brass_harm=12):
    """A short brass-and-drums jingle (chords: list of midi lists per beat; melody: (midi, beats))."""
    rate = SFX_RATE
    brass = Voice("saw", a=0.02, d=0.1, s=0.85, r=0.12, max_harm=brass_harm, cutoff=3.5, vibrato=0.004)
    pad = Voice("saw", a=0.03, d=0.2, s=0.6, r=0.2, max_harm=8, cutoff=3.0, detune=0.004)
    length = max(sum(b for _, b in melody), len(chords)) * beat + 0.6
    out = zeros(seconds(length, rate))
    t = 0.0
    for m, b in melody:
        if m is not None:
            add_into(out, brass.render(m, b * beat * 0.95, rate), seconds(t, rate), 0.5)
        t += b * beat
    for i, ch in enumerate(chords):
        if ch:
            for m in ch:
                add_into(out, pad.render(m, beat * 0.98, rate), seconds(i * beat, rate), 0.16)
    kit = make_kit(rate, seed)
    for i, ch in enumerate(chords):
        if ch:
            add_into(out, kit["snare" if i % 2 else "kick"], seconds(i * beat, rate), 0.35)
    add_into(out, kit["crash"], seconds((len(chords) - 1) * beat, rate), 0.25)
    return fade_edges(normalize(out, 0.85), 0.002, 0.2)


def make_sfx():
    """name -> (samples, sound list attributes)."""
    rng = random.Random(4242)
    R = SFX_RATE
    sfx = {}
    # Sounds placed in the world (karts, items, hits) are positional; the player's own feedback,
    # quick sounds and the race-flow jingles are heard at the listener.
    pos = {"positional": "true", "rolloff": "0.2", "max_dist": "300"}
    near = {"positional": "true", "rolloff": "0.2", "max_dist": "250"}
    ui = {}

    # --- karts ---
    sfx["engine_small"] = (engine_loop(78.0, 64, 11, 240.0, 0.35), dict(pos, volume="0.6"))
    sfx["engine_large"] = (engine_loop(46.0, 40, 12, 150.0, 0.5), dict(pos, volume="0.7"))

    n = seconds(0.55)
    horn = zeros(n)
    for f in (392.0, 494.0):
        v = Voice("square", a=0.01, d=0.02, s=1.0, r=0.05, max_harm=9)
        add_into(horn, v.render(69 + 12 * math.log2(f / 440.0), 0.48, R), 0, 0.5)
    sfx["horn"] = (fade_edges(normalize(soft_clip(horn, 1.5), 0.8)), dict(pos, volume="0.8"))

    n = seconds(0.7)
    crash = mul(lowpass(noise(n, rng), 2500), env_exp(n, 0.12))
    add_into(crash, mul(sine_sweep(n, 120, 45), env_exp(n, 0.08)), 0, 1.2)
    for f, a in ((1230.0, 0.25), (1870.0, 0.18), (2710.0, 0.12)):  # a bit of bent metal
        add_into(crash, mul(sine_sweep(n, f, f * 0.97), env_exp(n, 0.18)), seconds(0.01), a)
    sfx["crash"] = (fade_edges(normalize(crash)), dict(near))

    n = seconds(0.5)
    wob = osc(n, lambda i: 180.0 + 260.0 * math.exp(-i / (0.12 * R)) * (1 + 0.4 * math.sin(TWO_PI * 14 * i / R)),
              "triangle")
    sfx["boing"] = (fade_edges(normalize(mul(wob, env_exp(n, 0.16)))), dict(near))

    n = seconds(0.55)
    goo = biquad_bandpass(noise(n, rng), 400, 3.0,
                          freq_env=lambda i: 250 + 500 * abs(math.sin(TWO_PI * 7 * i / R)))
    add_into(goo, mul(osc(n, lambda i: 90 + 40 * math.sin(TWO_PI * 9 * i / R)), env_exp(n, 0.2)), 0, 0.2)
    sfx["goo"] = (fade_edges(normalize(mul(goo, env_adsr(n, 0.02, 0.1, 0.7, 0.2)))), dict(near))

    n = seconds(0.8)  # looped while a kart slides
    sq = circular(biquad_bandpass, noise(n, rng), 1900.0, 9.0)
    sq2 = circular(biquad_bandpass, noise(n, rng), 2600.0, 12.0)
    flutter = [0.75 + 0.25 * math.sin(TWO_PI * 15 * i / n) for i in range(n)]  # 15 whole cycles
    # the squeal itself: a wavering tone with a whole number of cycles in the loop (1400 Hz x 0.8 s)
    squeal = osc(n, lambda i: 1400.0 + 60.0 * math.sin(TWO_PI * 5 * i / n), "triangle")
    sfx["skid"] = (normalize([(a + 0.6 * b + 0.25 * c) * f for a, b, c, f in zip(sq, sq2, squeal, flutter)], 0.7),
                   dict(pos, volume="0.6"))

    n = seconds(0.7)
    zap = osc(n, lambda i: 120 + 8 * math.sin(TWO_PI * 30 * i / R), "saw")
    zap = add_into(zap, scale(highpass(noise(n, rng), 3000), 0.3), 0)
    zap = mul(biquad_bandpass(zap, 900, 1.5, freq_env=lambda i: 500 + 1500 * i / n), env_adsr(n, 0.01, 0.2, 0.6, 0.3))
    sfx["forcefield"] = (fade_edges(normalize(zap)), dict(ui))  # a quick sound: never placed

    n = seconds(0.4)
    thud = mul(sine_sweep(n, 110, 40), env_exp(n, 0.07))
    add_into(thud, mul(lowpass(noise(n, rng), 900), env_exp(n, 0.05)), 0, 0.6)
    sfx["jump"] = (fade_edges(normalize(thud)), dict(near))

    # --- the local player's feedback sounds ---
    n = seconds(0.32)
    bz = mul(osc(n, lambda i: 110.0, "square"), env_adsr(n, 0.005, 0.05, 0.8, 0.05))
    bz = add_into(bz, osc(n, lambda i: 116.0, "square"), 0, 0.6)
    sfx["bzzt"] = (fade_edges(normalize(lowpass(bz, 2500), 0.6)), dict(ui))

    n = seconds(0.55)
    wee = osc(n, lambda i: 420 + 700 * (i / n) ** 0.7 + 25 * math.sin(TWO_PI * 9 * i / R), "triangle")
    sfx["wee"] = (fade_edges(normalize(mul(wee, env_adsr(n, 0.02, 0.1, 0.8, 0.15)))), dict(ui))

    n = seconds(0.45)
    ugh_src = osc(n, lambda i: 150 - 70 * i / n, "saw")
    ugh = add_into(biquad_bandpass(ugh_src, 650, 4.0), biquad_bandpass(ugh_src, 1100, 5.0), 0, 0.5)
    sfx["ugh"] = (fade_edges(normalize(mul(ugh, env_adsr(n, 0.02, 0.1, 0.7, 0.2)))), dict(ui))

    sfx["grab_collectable"] = (fade_edges(normalize(tone_seq([(84, 0.07), (91, 0.18)], "bell", decay=0.12)), 0.001, 0.05),
                               dict(ui))
    sfx["energy_bar_full"] = (fade_edges(normalize(tone_seq([(72, 0.07), (76, 0.07), (79, 0.07), (84, 0.07), (88, 0.3)],
                                                            "pulse", decay=0.15)), 0.001, 0.05), dict(ui))

    # --- items and attachments ---
    n = seconds(1.0)  # bomb ticking, looped: tick at 0, tock at half a second
    clock = zeros(n)
    for at_s, f in ((0.0, 2600.0), (0.5, 1900.0)):
        m = seconds(0.04)
        click = mul(biquad_bandpass(noise(m, rng), f, 6.0), env_exp(m, 0.006, attack=0.0005))
        add_into(clock, click, seconds(at_s), 1.0)
    sfx["clock"] = (normalize(clock, 0.7), dict(near))

    n = seconds(1.4)
    boom = mul(lowpass(lowpass(noise(n, rng), 900), 900), env_exp(n, 0.35, attack=0.004))
    add_into(boom, mul(sine_sweep(n, 90, 30), env_exp(n, 0.25)), 0, 1.5)
    add_into(boom, mul(highpass(noise(seconds(0.15), rng), 2000), env_exp(seconds(0.15), 0.03)), 0, 0.5)
    sfx["explosion"] = (fade_edges(normalize(soft_clip(normalize(boom, 1.0), 1.8), 0.9)), dict(pos, rolloff="0.1", max_dist="400"))

    n = seconds(0.4)
    pop = mul(biquad_bandpass(noise(n, rng), 800, 2.0, freq_env=lambda i: 1500 - 1200 * i / n), env_exp(n, 0.06))
    add_into(pop, mul(sine_sweep(seconds(0.05), 900, 300), env_exp(seconds(0.05), 0.015)), 0, 0.8)
    sfx["bubblegum_explode"] = (fade_edges(normalize(pop)), dict(near))

    n = seconds(1.0)  # rolling ball, looped
    roll = circular(lowpass, circular(lowpass, noise(n, rng), 220.0), 220.0)
    bumps = [1.0 + 0.5 * math.sin(TWO_PI * 6 * i / n) * math.sin(TWO_PI * 13 * i / n) for i in range(n)]
    sfx["bowling_roll"] = (normalize(mul(roll, bumps), 0.8), dict(near))

    n = seconds(0.9)
    strike = zeros(n)
    for k in range(9):  # pins knocking into each other
        at_s = rng.uniform(0.0, 0.35)
        m = seconds(0.12)
        f = rng.uniform(600, 1400)
        knock = mul(add_into(sine_sweep(m, f, f * 0.9), biquad_bandpass(noise(m, rng), f * 1.6, 4.0), 0, 0.6),
                    env_exp(m, 0.025))
        add_into(strike, knock, seconds(at_s), rng.uniform(0.5, 1.0))
    add_into(strike, mul(sine_sweep(seconds(0.3), 140, 60), env_exp(seconds(0.3), 0.07)), 0, 1.0)
    sfx["strike"] = (fade_edges(normalize(strike)), dict(near))

    n = seconds(0.9)
    flap = mul(biquad_bandpass(noise(n, rng), 600, 1.2, freq_env=lambda i: 300 + 900 * (1 - i / n)),
               [0.4 + 0.6 * abs(math.sin(TWO_PI * 8 * i / R)) for i in range(n)])
    sfx["parachute"] = (fade_edges(normalize(mul(flap, env_adsr(n, 0.05, 0.2, 0.7, 0.35)))), dict(near))

    n = seconds(0.45)
    thunk = mul(sine_sweep(n, 160, 50), env_exp(n, 0.1))
    add_into(thunk, mul(lowpass(noise(n, rng), 600), env_exp(n, 0.15)), seconds(0.03), 0.6)
    sfx["bowling_shoot"] = (fade_edges(normalize(thunk)), dict(near))

    n = seconds(1.0)
    clang = zeros(n)
    for ratio, amp, dec in ((1.0, 1.0, 0.35), (2.76, 0.6, 0.25), (5.4, 0.4, 0.15), (8.93, 0.25, 0.08)):
        add_into(clang, mul(sine_sweep(n, 520 * ratio, 520 * ratio), env_exp(n, dec, attack=0.001)), 0, amp)
    add_into(clang, mul(highpass(noise(seconds(0.03), rng), 2000), env_exp(seconds(0.03), 0.008)), 0, 0.6)
    sfx["anvil"] = (fade_edges(normalize(clang), 0.001, 0.1), dict(near))

    n = seconds(0.5)
    swap = osc(n, lambda i: (700 if (i * 16 // n) % 2 else 500) * (1 + 0.6 * i / n), "triangle")
    sfx["swap"] = (fade_edges(normalize(mul(swap, env_adsr(n, 0.01, 0.1, 0.8, 0.1)))), dict(near))

    n = seconds(0.3)
    pew = mul(sine_sweep(n, 1800, 250, curve=0.5), env_exp(n, 0.08))
    add_into(pew, mul(highpass(noise(n, rng), 1500), env_exp(n, 0.04)), 0, 0.3)
    sfx["shoot"] = (fade_edges(normalize(pew)), dict(near))

    n = seconds(0.7)
    hiss = biquad_bandpass(noise(n, rng), 1000, 2.0, freq_env=lambda i: 400 + 2500 * i / n)
    add_into(hiss, osc(n, lambda i: 200 + 400 * i / n, "sine"), 0, 0.3)
    sfx["inflate"] = (fade_edges(normalize(mul(hiss, env_adsr(n, 0.05, 0.1, 0.9, 0.1)))), dict(near))

    n = seconds(0.28)
    bb = osc(n, lambda i: 260 + 300 * math.exp(-i / (0.03 * R)), "sine")
    sfx["ball_bounce"] = (fade_edges(normalize(mul(bb, env_exp(n, 0.07)))), dict(near))

    n = seconds(0.4)
    swish = mul(biquad_bandpass(noise(n, rng), 1500, 1.5, freq_env=lambda i: 800 + 2500 * (i / n)), env_adsr(n, 0.15, 0.05, 0.3, 0.1))
    slap = mul(lowpass(noise(seconds(0.1), rng), 3000), env_exp(seconds(0.1), 0.02))
    add_into(swish, slap, seconds(0.2), 1.8)
    sfx["swatter"] = (fade_edges(normalize(swish)), dict(near))

    n = seconds(0.5)
    ham = mul(biquad_bandpass(noise(n, rng), 700, 1.5, freq_env=lambda i: 300 + 1000 * (i / n)), env_adsr(n, 0.2, 0.02, 0.2, 0.1))
    hit = mul(sine_sweep(seconds(0.3), 150, 55), env_exp(seconds(0.3), 0.07))
    add_into(hit, mul(sine_sweep(seconds(0.3), 1900, 1880), env_exp(seconds(0.3), 0.05)), 0, 0.3)
    add_into(ham, hit, seconds(0.22), 1.6)
    sfx["hammer"] = (fade_edges(normalize(ham)), dict(near))

    n = seconds(0.3)
    thwup = mul(osc(n, lambda i: 300 + 900 * (i / n) ** 2, "sine"), env_adsr(n, 0.005, 0.05, 0.7, 0.08))
    add_into(thwup, mul(biquad_bandpass(noise(seconds(0.05), rng), 2000, 3.0), env_exp(seconds(0.05), 0.01)),
             seconds(0.22), 0.9)
    sfx["plunger"] = (fade_edges(normalize(thwup)), dict(ui))

    # --- race flow ---
    beep = Voice("square", a=0.003, d=0.03, s=0.9, r=0.03, max_harm=7)
    sfx["pre_start_race"] = (fade_edges(normalize(beep.render(69, 0.22, R) + zeros(seconds(0.05)), 0.7)), dict(ui))
    go = zeros(seconds(0.75))
    add_into(go, beep.render(81, 0.62, R), 0, 1.0)
    add_into(go, Voice("square", a=0.003, d=0.03, s=0.9, r=0.03, max_harm=5).render(76, 0.62, R), 0, 0.5)
    sfx["start_race"] = (fade_edges(normalize(go, 0.8)), dict(ui))

    beat = 60.0 / 140  # the intro phase of a race waits at most 3.5 s for this jingle
    sfx["track_intro"] = (fanfare(31, [[60, 64, 67], None, [65, 69, 72], None, [67, 71, 74], [67, 71, 74]],
                                  [(72, 0.5), (76, 0.5), (79, 1.0), (77, 0.5), (81, 0.5), (79, 2.0)], beat),
                          dict(ui))
    beat = 60.0 / 150
    sfx["last_lap_fanfare"] = (fanfare(32, [[62, 66, 69], [62, 66, 69], [64, 67, 71], [66, 69, 74], [66, 69, 74]],
                                       [(74, 0.5), (74, 0.5), (74, 0.5), (76, 0.5), (78, 1.0), (81, 2.0)], beat),
                               dict(ui))
    beat = 60.0 / 140
    goal = fanfare(33, [[60, 64, 67], [65, 69, 72], [67, 71, 74], [72, 76, 79]],
                   [(72, 0.5), (74, 0.5), (76, 0.5), (79, 0.5), (84, 2.0)], beat)
    crowd = mul(biquad_bandpass(noise(len(goal), rng), 900, 0.7,
                                freq_env=lambda i: 900 + 300 * math.sin(TWO_PI * 3 * i / R)),
                env_adsr(len(goal), 0.2, 0.5, 0.6, 0.6))
    sfx["goal_scored"] = (fade_edges(normalize(add_into(goal, crowd, 0, 0.35))), dict(ui))

    n = seconds(3.0)
    thunder = zeros(n)
    rumble = circular(lowpass, circular(lowpass, noise(n, rng), 160.0), 160.0)
    crack = highpass(noise(seconds(0.25), rng), 1200)
    add_into(thunder, mul(rumble, [math.exp(-i / (0.9 * R)) * (1 + 0.6 * math.sin(TWO_PI * 2.5 * i / R))
                                   for i in range(n)]), seconds(0.08), 3.0)
    add_into(thunder, mul(crack, env_exp(len(crack), 0.05)), 0, 0.6)
    sfx["thunder"] = (fade_edges(normalize(soft_clip(normalize(thunder, 1.0), 1.5)), 0.002, 0.4), dict(ui))

    n = seconds(0.35)
    lock = mul(sine_sweep(n, 240, 200), env_exp(n, 0.06))
    add_into(lock, mul(biquad_bandpass(noise(seconds(0.03), rng), 3000, 4.0), env_exp(seconds(0.03), 0.005)), 0, 0.8)
    add_into(lock, mul(biquad_bandpass(noise(seconds(0.03), rng), 2200, 4.0), env_exp(seconds(0.03), 0.005)),
             seconds(0.09), 0.7)
    sfx["locked"] = (fade_edges(normalize(lock), 0.001), dict(ui))

    beat = 60.0 / 120
    sfx["race_finish"] = (fanfare(34, [[67, 71, 74], None, [65, 69, 72], None, [60, 64, 67], [60, 64, 67]],
                                  [(79, 0.5), (77, 0.5), (76, 0.5), (74, 0.5), (72, 2.0)], beat), dict(ui))
    beat = 60.0 / 112
    gp = fanfare(35, [[60, 64, 67], [60, 64, 67], [65, 69, 72], [65, 69, 72], [67, 71, 74], [67, 71, 74],
                      [72, 76, 79], [72, 76, 79]],
                 [(72, 0.5), (72, 0.5), (72, 0.5), (72, 0.5), (77, 1.0), (76, 1.0), (74, 1.0), (79, 1.0), (84, 2.0)],
                 beat)
    applause = zeros(len(gp))
    for k in range(260):  # many hand claps at random times
        m = seconds(0.03)
        c = mul(biquad_bandpass(noise(m, rng), rng.uniform(900, 2200), 2.0), env_exp(m, 0.008))
        add_into(applause, c, seconds(rng.uniform(0.8, len(gp) / R - 0.5)), rng.uniform(0.2, 0.6))
    sfx["gp_end"] = (fade_edges(normalize(add_into(gp, applause, 0, 0.5)), 0.002, 0.3), dict(ui))
    return sfx


# ---------------------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------------------

def write_wav(path, channels, rate):
    frames = array("h")
    if len(channels) == 1:
        frames.extend(int(max(-1.0, min(1.0, v)) * 32767) for v in channels[0])
    else:
        for l, r in zip(channels[0], channels[1]):
            frames.append(int(max(-1.0, min(1.0, l)) * 32767))
            frames.append(int(max(-1.0, min(1.0, r)) * 32767))
    if sys.byteorder != "little":
        frames.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.tobytes())


def encode(wav, ogg, quality, serial, title=None):
    cmd = ["oggenc", "--quiet", "-q", quality, "--serial", str(serial), "-o", ogg]
    if title:
        cmd += ["-t", title, "-a", COMPOSER]
    subprocess.run(cmd + [wav], check=True)


def build_tune(args):
    tune, fast, out_dir, wav_dir = args
    name = tune.name + ("_fast" if fast else "")
    # the fast form: the same piece, 15 % quicker and with busier hi-hats
    left, right = render_tune(tune, 1.15 if fast else 1.0, extra_drive=fast)
    wav = os.path.join(wav_dir, name + ".wav")
    write_wav(wav, [left, right], MUSIC_RATE)
    encode(wav, os.path.join(out_dir, name + ".ogg"), MUSIC_QUALITY, 5000 + tune.seed * 2 + int(fast),
           tune.title + (" (fast)" if fast else ""))
    return name, len(left) / MUSIC_RATE, tune.bpm * (1.15 if fast else 1.0)


def build_music(music_dir, wav_dir, jobs):
    os.makedirs(music_dir, exist_ok=True)
    work = []
    for t in tunes():
        work.append((t, False, music_dir, wav_dir))
        if t.fast:
            work.append((t, True, music_dir, wav_dir))
        with open(os.path.join(music_dir, t.name + ".music"), "w", encoding="utf-8", newline="\n") as f:
            f.write(music_description(t))
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        for name, length, bpm in pool.map(build_tune, work):
            print("music %-22s %5.1f s  %5.1f bpm" % (name, length, bpm))


def build_sfx(sfx_dir, wav_dir):
    os.makedirs(sfx_dir, exist_ok=True)
    sounds = make_sfx()
    lines = ['<?xml version="1.0"?>', "<!-- The game's sound effects: one entry per sound name. -->", "<sfx-config>"]
    for i, name in enumerate(sorted(sounds)):
        samples, attrs = sounds[name]
        wav = os.path.join(wav_dir, name + ".wav")
        write_wav(wav, [samples], SFX_RATE)
        encode(wav, os.path.join(sfx_dir, name + ".ogg"), SFX_QUALITY, 1000 + i)
        extra = "".join(' %s="%s"' % (k, attrs[k]) for k in ("positional", "rolloff", "max_dist", "volume")
                        if k in attrs)
        lines.append('  <sfx filename="%s.ogg"%s/>' % (name, extra))
        print("sfx   %-22s %5.2f s" % (name, len(samples) / SFX_RATE))
    lines.append("</sfx-config>")
    with open(os.path.join(sfx_dir, "sfx.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--data", default=os.path.join(os.path.dirname(here), "data"))
    p.add_argument("--only", choices=["sfx", "music"])
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--keep-wav", help="also keep the intermediate WAV files in this folder")
    a = p.parse_args()
    if shutil.which("oggenc") is None:
        sys.exit("make-audio: oggenc (vorbis-tools) is needed; run tools/install-deps.sh")
    wav_dir = a.keep_wav or tempfile.mkdtemp(prefix="quavaro-audio-")
    os.makedirs(wav_dir, exist_ok=True)
    try:
        if a.only in (None, "sfx"):
            build_sfx(os.path.join(a.data, "sfx"), wav_dir)
        if a.only in (None, "music"):
            build_music(os.path.join(a.data, "music"), wav_dir, a.jobs)
    finally:
        if not a.keep_wav:
            shutil.rmtree(wav_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
