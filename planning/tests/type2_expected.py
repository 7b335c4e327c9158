#!/usr/bin/env python3
"""Expected figures of the default type 2 plans (standard mode, automatic load,
no waves, no Z-cell, 3 beams, 30 days, 50 Wh), worked out from the planning
formulas without the program's code. Prints one table row per frequency."""
import math

COS = math.cos(25 / 57.29577951308232)
T2U = 0.02288818359375


def rnd(x):  # half away from zero
    t = math.trunc(x)
    return t if abs(x - t) < 0.5 else (t + 1 if x >= 0 else t - 1)


def band(f):
    return 0 if f < 410000 else 1 if f < 610000 else 2 if f < 1010000 else 3


def plan(f):
    b = band(f)
    cell = rnd([2.5, 2.0, 1.0, 0.5][b] / COS / 0.00001) * 0.00001
    blank = rnd([1.0, 0.5, 0.4, 0.2][b] / COS / 0.01) * 0.01 * 100
    cells, n, pi, ai = 20, 3, 600, 60
    t1d = cell * 100
    lam = 750 / (f * 4 / 255)
    r = cells * cell * 100 + t1d + blank
    l = lam * 1500 + r + 350 + [160, 80, 40, 20][b]
    t4d = max(max(l, [8000, 6000, 3100, 1000][b]), (t1d + 5) * 15 / n)
    u = 750 / (f * 0.0625)
    t1 = rnd(t1d * 0.01 / u) if f < 410000 else math.ceil(t1d * 0.01 / u)
    x = (t1d + blank) * 0.01 / T2U
    t2 = rnd(x) if f < 410000 else math.ceil(x)
    t3 = math.ceil(t1d * 0.01 / lam)
    t4 = math.ceil(t4d * 0.01 / T2U)
    o = 90 / ai
    h = [9, 12, 24, 69][b] // n
    lo = math.trunc(([375, 250, 150, 75][b] / t1d) ** 2 * o) + 1
    pings = max(min(min(lo, h), math.floor(74000 / (n * t4d))), 1)
    k = [3, 4, 8, 23][b]
    load = rnd(pings * n * 100 / 3 / k)
    # precision
    t1dist = math.floor(t1 * 100 * 750 / (f * 0.0625))
    hh = 843.75 / (math.sqrt(pings * ai) * max(t1dist, 1))
    kk = [5, 3.33, 2, 1][b]
    ph = rnd(hh * 1.93 * kk * 10) / 10
    pv = rnd(hh * 0.64 * kk * 10) / 10
    # memory
    np_ = 30 * 86400 / pi
    mem = rnd((3 * cells * n + 0 + 32) * np_ / 1048576 * 10) / 10
    # battery: power level by range
    R = cells * cell + blank * 0.01
    F = f / 1e6
    C = math.log10(cell) * 10 / F
    g = R + 2 / F - C
    th = [(25, 30, 40), (20, 25, 30), (10, 13, 15), (4, 5.5, 7)][b]
    pl = 3 if g < th[0] else 2 if g < th[1] else 1 if g < th[2] else 0
    P = [20000, 10000, 2500, 1000][pl]
    w, bb, R8 = cell, blank * 0.01, 8 * lam
    Q = (bb + w) * 32768 / 750
    q = (Q + 122) / 32768 if Q <= 106 else 0.003204345703125
    E = (P * w / 750 + ((bb + w + cells * w) / 750 + 0.00372314453125 + R8 / 750) * 80
         + (q + cells * w / 750) * 140 + ((R8 + cells * w) / 750) * 197) * (512 / 512 * pings * n) \
        + 50 + 8596.48 / 512 + 55.6 / pi
    pp = E * ai / pi + ((pi - ai - 1) * 1.3 + 400) / pi
    power = pp * 0.001
    energy = power * 720
    util = math.trunc(energy * 100 / 50)
    return dict(f=f, t1=t1, t2=t2, t3=t3, t4=t4, pings=pings, load=load, pl=pl, ph=ph, pv=pv,
                mem=mem, power=power, energy=energy, util=util)


for f in (300000, 500000, 1000000, 2000000):
    p = plan(f)
    print("{%d, %d, %d, %d, %d, %d, %d, %d, %.1f, %.1f, %.1f, %.6f, %.4f, %d}," % (
        p['f'], p['t1'], p['t2'], p['t3'], p['t4'], p['pings'], p['load'], p['pl'], p['ph'], p['pv'],
        p['mem'], p['power'], p['energy'], p['util']))
