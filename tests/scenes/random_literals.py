#!/usr/bin/env python3
"""Derives, independently of the show and of the tests' models, the random-placed values
that random_literals_test.cpp holds as literals: scene 4's sparks, scene 5's layer
heights and scene 6's panels, for the run that test scripts.

The run: scenes 1 and 2 draw nothing; scene 3 draws 150 values at set-up; scene 4 draws
2800 at set-up and, in the frame that first shows its sparks dead, 2800 more for the
rebirth; scene 5 draws 20 heights at set-up and one more when layer 19 starts again;
scene 6 draws 500 at set-up. Run it and paste what it prints when the story changes.
"""
import math
import struct


def f32(value):
    """The 32-bit float nearest value, as a C float holds it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


class Generator:
    """state = state * 214013 + 2531011 (mod 2^32); each draw returns (state >> 16) & 0x7FFF."""

    def __init__(self):
        self.state = 1
        self.count = 0

    def draw(self):
        self.state = (self.state * 214013 + 2531011) % (1 << 32)
        self.count += 1
        return (self.state >> 16) & 0x7FFF


def c_div(a, b):
    """Integer division truncating toward zero, as C divides."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def lattice(r, scale):
    return f32(math.sin(3.14 - (r % 6280) // 1000) * scale)


def show(value):
    """The shortest decimal that reads back as the same 32-bit float, with C's f suffix."""
    value = f32(value)
    for digits in range(1, 10):
        text = f"{value:.{digits}g}"
        if f32(float(text)) == value:
            break
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def corners(sparks, title):
    print(f"// scene 4: first corner of spark i, {title}")
    for i in (0, 1, 399):
        print(f"    {{{i}, {{{', '.join(show(c) for c in corner(sparks[i]))}}}}},")


def scene4(rng):
    sparks = []
    for _ in range(400):
        rng.draw()  # drawn and not used
        velocity = [f32(rng.draw() % 50 - 26), f32(rng.draw() % 50 - 25), f32(rng.draw() % 50 - 25)]
        position = [lattice(rng.draw(), 10) for _ in range(3)]
        sparks.append({"life": 1.0, "p": position, "v": velocity})
    return sparks


def tick_sparks(sparks, ticks):
    for _ in range(ticks):
        for spark in sparks:
            spark["life"] = f32(spark["life"] - f32(0.005))
            spark["p"] = [f32(p + v / 600.0) for p, v in zip(spark["p"], spark["v"])]


def rebirth(rng, sparks):
    for spark in sparks:
        if spark["life"] < 0:
            spark["life"] = 1.0
            rng.draw()
            spark["p"] = [lattice(rng.draw(), 2) for _ in range(3)]
            spark["v"] = [f32(rng.draw() % 90 - 45) for _ in range(3)]


def corner(spark):
    """The first corner of the spark's strip: (x + 0.7, y + 0.7, z - 10)."""
    x, y, z = spark["p"]
    return [f32(x + f32(0.7)), f32(y + f32(0.7)), f32(z - 10)]


def height(r):
    value = c_div(r % 2000 - 1000, 100)
    return float(1 if value == 0 else value)


def main():
    rng = Generator()
    for _ in range(150):  # scene 3's tiles
        rng.draw()
    sparks = scene4(rng)
    corners(sparks, "at set-up")
    life = 1.0
    dead_tick = 0
    while life >= 0:
        life = f32(life - f32(0.005))
        dead_tick += 1
    print(f"// scene 4: spark lives fall below 0 at tick {dead_tick} (life then {life!r})")
    tick_sparks(sparks, dead_tick - 1)
    corners(sparks, f"after {dead_tick - 1} ticks")
    tick_sparks(sparks, 1)
    corners(sparks, f"after {dead_tick} ticks, before the rebirth")
    rebirth(rng, sparks)
    corners(sparks, "reborn")
    tick_sparks(sparks, 10)
    corners(sparks, "10 ticks after the rebirth")
    print(f"// draws so far: {rng.count}")

    heights = [height(rng.draw()) for _ in range(20)]
    print("// scene 5: layer heights 0 to 19 at set-up")
    print("    " + ", ".join(show(h) for h in heights))
    scale = f32(19 * 0.15)
    restart_tick = 0
    while not scale > 3:
        scale = f32(scale + f32(0.005))
        restart_tick += 1
        if restart_tick == 29:
            print(f"// scene 5: layer 19's scale after 29 ticks {show(scale)}")
    print(f"// scene 5: layer 19 first past scale 3 at tick {restart_tick} (scale {show(scale)})")
    print(f"// scene 5: layer 19's next height {show(height(rng.draw()))}")
    print(f"// draws so far: {rng.count}")

    print("// scene 6: panel i's depth and angle at set-up, and after 100 ticks")
    panels = []
    for i in range(250):
        depth = float((rng.draw() % 2000) // 100 + 10)
        angle = float(rng.draw() % 1000)
        panels.append((depth, angle))
    for i in (0, 125, 126, 249):
        depth, angle = panels[i]
        speed, turn = f32(0.02 + i * 0.0002), f32(i * 0.002)
        later_depth, later_angle = depth, angle
        for _ in range(100):
            later_depth = f32(later_depth + speed)
            later_angle = f32(later_angle + turn)
        print(f"    {{{i}, {show(depth)}, {show(angle)}, {show(later_depth)}, {show(later_angle)}}},")
    print(f"// draws so far: {rng.count}")


if __name__ == "__main__":
    main()
