"""The soundtrack: about 110 s of drums, bass, chords and lead, 44.1 kHz stereo, whose
sections change exactly where the demo switches scenes."""
import math
import subprocess
import wave

import numpy as np

RATE = 44100
BYTES_PER_SECOND = RATE * 4
# Music positions (bytes) at which the sequencer leaves each scene, then the end picture.
SWITCHES = [2982544, 4264168, 5450070, 6810684, 8327916, 9719988, 10962404, 12392536,
            13515318, 14445396, 17000000]
FIRST_SCENE = 11.0          # title faded out -> 1 s black -> 10 s of 3D
END_PICTURE = 9.2
LENGTH = 110.0
BEAT = 60.0 / 128

# Section plans: root (MIDI), chord progression (minor-scale degrees), drum style, lead.
MINOR = [0, 2, 3, 5, 7, 8, 10]
PLANS = [
    (57, [0, 5, 2, 6], 'build', 0.25),   # intro: 3D city
    (57, [0, 5, 2, 6], 'four', 0.55),    # plasma
    (60, [0, 3, 6, 2], 'break', 0.5),    # kaleidoscope
    (55, [5, 6, 0, 0], 'four', 0.6),     # tunnel
    (57, [0, 4, 5, 3], 'half', 0.45),    # relief
    (62, [0, 5, 2, 6], 'four', 0.55),    # mosaic
    (53, [0, 6, 5, 6], 'break', 0.65),   # fire
    (57, [3, 4, 0, 0], 'four', 0.5),     # moire
    (59, [0, 5, 2, 6], 'half', 0.5),     # clockwork
    (57, [5, 6, 2, 0], 'four', 0.7),     # scroller
    (60, [0, 3, 6, 5], 'break', 0.6),    # ink
    (57, [0, 5, 2, 6, 0, 5, 3, 4], 'four', 0.65),   # finale
    (57, [5, 6, 0, 0], 'none', 0.3),     # end picture and fade
]


def boundaries():
    times = [0.0, FIRST_SCENE] + [p / BYTES_PER_SECOND for p in SWITCHES] + [LENGTH]
    return times


def hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def chord_notes(root, degree):
    """Triad plus seventh on a minor-scale degree, as MIDI notes."""
    notes = []
    for step in (0, 2, 4, 6):
        d = degree + step
        notes.append(root + MINOR[d % 7] + 12 * (d // 7))
    return notes


class Mix:
    def __init__(self, seconds):
        self.n = int(seconds * RATE)
        self.left = np.zeros(self.n)
        self.right = np.zeros(self.n)

    def add(self, start, signal, gain=1.0, pan=0.0):
        i = int(round(start * RATE))
        if i >= self.n:
            return
        s = signal[:self.n - i] * gain
        self.left[i:i + len(s)] += s * math.sqrt(0.5 * (1 - pan))
        self.right[i:i + len(s)] += s * math.sqrt(0.5 * (1 + pan))


def env(n, attack, release_rate):
    t = np.arange(n) / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    return a * np.exp(-t * release_rate)


def harmonics(freq, seconds, partials, detune=0.0, phase=0.0):
    t = np.arange(int(seconds * RATE)) / RATE
    out = np.zeros_like(t)
    for k, amp in partials:
        f = freq * k * (1 + detune)
        if f < RATE / 2:
            out += amp * np.sin(2 * math.pi * f * t + phase * k)
    return out


SAW = [(k, 1.0 / k) for k in range(1, 9)]
WARM = [(k, 1.0 / (k * k)) for k in range(1, 7)]
SQUARE = [(k, 1.0 / k) for k in (1, 3, 5, 7, 9)]


def kick():
    t = np.arange(int(0.35 * RATE)) / RATE
    f = 45 + 90 * np.exp(-t * 30)
    ph = 2 * math.pi * np.cumsum(f) / RATE
    return np.sin(ph) * np.exp(-t * 9) + 0.3 * np.sin(ph * 2) * np.exp(-t * 40)


def snare(rng):
    t = np.arange(int(0.25 * RATE)) / RATE
    noise = rng.standard_normal(len(t))
    noise = noise - np.concatenate([[0], noise[:-1]]) * 0.6
    return 0.5 * noise * np.exp(-t * 16) + 0.6 * np.sin(2 * math.pi * 185 * t) * np.exp(-t * 25)


def hat(rng, length=0.06):
    t = np.arange(int(length * RATE)) / RATE
    noise = rng.standard_normal(len(t))
    noise = np.diff(np.concatenate([[0], noise]))
    return noise * np.exp(-t * (70 if length < 0.1 else 14))


def crash(rng):
    t = np.arange(int(1.8 * RATE)) / RATE
    noise = np.diff(np.concatenate([[0], rng.standard_normal(len(t))]))
    return noise * np.exp(-t * 2.2)


def riser(rng, seconds):
    t = np.arange(int(seconds * RATE)) / RATE
    noise = rng.standard_normal(len(t))
    noise = np.diff(np.concatenate([[0], noise]))
    return noise * (t / seconds) ** 2


def section_beats(start, end):
    """A section's beats: the whole number nearest to its length at BEAT, evenly spread
    (so each section's tempo differs a little from 128 beats a minute). Returns the count and
    the beat's length in seconds."""
    beats = max(2, int(round((end - start) / BEAT)))
    return beats, (end - start) / beats


def beat_times():
    """Every beat of the track as (seconds, the section's drum style)."""
    times = boundaries()
    out = []
    for i, plan in enumerate(PLANS):
        beats, beat = section_beats(times[i], times[i + 1])
        out += [(times[i] + b * beat, plan[2]) for b in range(beats)]
    return out


def write_beats(path):
    with open(path, 'w') as f:
        f.write('# seconds drums: every beat of the track as it was composed\n')
        for t, drums in beat_times():
            f.write('%.6f %s\n' % (t, drums))


def section(mix, rng, start, end, plan, index, last):
    root, prog, drums, lead_rate = plan
    length = end - start
    beats, beat = section_beats(start, end)
    drum = {'k': kick(), 's': snare(rng)}
    if index > 0:
        mix.add(start, crash(rng), 0.18, 0.3)
    # Chords: one per bar of four beats, the progression restarting with the section.
    bars = int(math.ceil(beats / 4.0))
    for b in range(bars):
        t0 = start + b * 4 * beat
        dur = min(4 * beat, end - t0)
        if dur <= 0.02:
            continue
        notes = chord_notes(root, prog[b % len(prog)])
        for j, m in enumerate(notes):
            for det, pan in ((-0.003, -0.6), (0.003, 0.6)):
                sig = harmonics(hz(m), dur, WARM, det, phase=j)
                e = np.minimum(env(len(sig), 0.25 if drums in ('build', 'none') else 0.05, 0.6),
                               np.clip((dur - np.arange(len(sig)) / RATE) / 0.08, 0, 1))
                mix.add(t0, sig * e, 0.05, pan)
        # Bass: eighth notes on the chord root, octave jumps on the off-beats.
        if drums not in ('none',) and not (drums == 'build' and b < bars - 2):
            for e8 in range(8):
                tt = t0 + e8 * beat / 2
                if tt >= end - 0.01:
                    break
                m = notes[0] - 24 + (12 if e8 % 2 else 0)
                d = min(beat / 2 * 0.9, end - tt)
                sig = harmonics(hz(m), d, SAW)
                sig *= env(len(sig), 0.005, 5) * np.clip((d - np.arange(len(sig)) / RATE) / 0.02, 0, 1)
                mix.add(tt, sig, 0.16, 0.0)
    # Drums.
    for bt in range(beats):
        tb = start + bt * beat
        if drums == 'four' or (drums == 'build' and tb > end - 4 * beat):
            mix.add(tb, drum['k'], 0.55)
        elif drums == 'half' and bt % 2 == 0:
            mix.add(tb, drum['k'], 0.55)
        elif drums == 'break' and bt % 4 in (0, 3):
            mix.add(tb + (beat / 2 if bt % 4 == 3 else 0), drum['k'], 0.5)
        if drums in ('four', 'half', 'break') and bt % 2 == 1:
            mix.add(tb, drum['s'], 0.35, 0.1)
        if drums != 'none' and not (drums == 'build' and tb < start + length / 2):
            mix.add(tb + beat / 2, hat(rng), 0.12, -0.3)
            if drums == 'four':
                mix.add(tb, hat(rng), 0.06, -0.3)
    if drums == 'build':
        mix.add(end - 4 * beat, riser(rng, 4 * beat), 0.08, 0.0)
    # Lead: a random walk over the scale, eighth notes, chord tones on the beats.
    scale = [root + 12 + MINOR[i % 7] + 12 * (i // 7) for i in range(14)]
    pos = 7
    steps = beats * 2
    lead = Mix(length + 1.0)
    for s in range(steps):
        tt = s * beat / 2
        if tt >= length - beat / 2:
            break
        strong = s % 2 == 0
        if rng.random() > (lead_rate + (0.2 if strong else -0.1)):
            continue
        pos = int(np.clip(pos + rng.choice([-2, -1, -1, 1, 1, 2, 0]), 2, 12))
        chord = chord_notes(root, prog[(s // 8) % len(prog)])
        m = scale[pos]
        if strong:
            m = min((c + 12 * o for c in chord[:3] for o in (1, 2)), key=lambda c: abs(c - m))
        hold = beat / 2 * (2 if rng.random() < 0.3 else 1)
        d = min(hold, length - tt)
        t = np.arange(int(d * RATE)) / RATE
        vib = 1 + 0.004 * np.sin(2 * math.pi * 5.5 * t) * np.clip(t / 0.15, 0, 1)
        ph = 2 * math.pi * hz(m) * np.cumsum(vib) / RATE
        sig = sum(a * np.sin(k * ph) for k, a in SQUARE)
        sig *= env(len(t), 0.01, 3.0) * np.clip((d - t) / 0.03, 0, 1)
        lead.add(tt, sig, 0.09)
    delay = int(0.75 * beat * RATE)
    for src, dst, g in ((lead.left, lead.right, 0.35), (lead.right, lead.left, 0.2)):
        dst[delay:] += src[:-delay] * g
    mix.add(start, lead.left * math.sqrt(2), 1.0, -0.2)
    mix.add(start, lead.right * math.sqrt(2), 1.0, 0.2)


def compose(seed):
    rng = np.random.default_rng(seed)
    mix = Mix(LENGTH)
    times = boundaries()
    for i, plan in enumerate(PLANS):
        section(mix, rng, times[i], times[i + 1], plan, i, i == len(PLANS) - 1)
    stereo = np.stack([mix.left, mix.right], axis=1)
    stereo = np.tanh(stereo * 1.2)
    t = np.arange(mix.n) / RATE
    stereo *= np.clip((LENGTH - t) / 3.5, 0, 1)[:, None]
    stereo *= 0.89 / max(1e-9, np.abs(stereo).max())
    return np.rint(stereo * 32767).astype('<i2')


def write_wav(path, samples):
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def build(mp3_path, wav_path, seed, lame='lame'):
    samples = compose(seed)
    assert len(samples) / RATE > SWITCHES[-1] / BYTES_PER_SECOND + END_PICTURE
    write_wav(wav_path, samples)
    subprocess.run([lame, '--quiet', '--noreplaygain', '-b', '160', '-q', '5', wav_path,
                    mp3_path], check=True)
