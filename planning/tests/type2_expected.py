#!/ usr / bin / env python3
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
#precision
    t1dist = math.floor(t1 * 100 * 750 / (f * 0.0625))
    hh = 843.75 / (math.sqrt(pings * ai) * max(t1dist, 1))
    kk = [5, 3.33, 2, 1][b]
    ph = rnd(hh * 1.93 * kk * 10) / 10
    pv = rnd(hh * 0.64 * kk * 10) / 10
#memory
    np_ = 30 * 86400 / pi
    mem = rnd((3 * cells * n + 0 + 32) * np_ / 1048576 * 10) / 10
#battery : power level by range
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


def budget_variants():
    """Type 2 at 1 MHz: plain, with the Z-cell, with wave bursts, with the data logger."""
    f, cells, n, pi, ai, pings = 1e6, 20, 3, 600, 60, 3
    w = rnd(1.0 / COS / 0.00001) * 0.00001
    b = 0.44
    lam = 750 / (f * 4 / 255)
    R8 = 8 * lam
    P = [20000, 10000, 2500, 1000]
    Q = (b + w) * 32768 / 750
    q = lambda x: (x + 122) / 32768 if Q <= 106 else 0.003204345703125

    def e_profile(p, zcell):
        E = (P[0] * w / 750 + ((b + w + cells * w) / 750 + 0.00372314453125 + R8 / 750) * 80
             + (q(Q) + cells * w / 750) * 140 + ((R8 + cells * w) / 750) * 197) * (p * n) \
            + 50 + 8596.48 / 512 + 55.6 / 600
        if zcell:
            s, z = 0.5, 0.40
            E += (w / 750 * P[1] + ((2 * s + z) / 750 + 0.00372314453125 + 0.000255) * 80
                  + (q((z + s) * 32768 / 750) + s / 750) * 140 + (s + 0.19125) / 750 * 197) * (p * n * s)
        return E

    def pp(E):
        return E * ai / pi + ((pi - ai - 1) * 1.3 + 400) / pi

    rows = {}
    E = e_profile(pings, False)
    rows['plain'] = pp(E)
    rows['zcell'] = pp(e_profile(pings, True))
#wave bursts : 1024 samples at 1 Hz every 3600 s, wave cell 2.0 m, 50 cm offset, 7 pings, level 3
    W, u, r, pw, K, S, WI = 2.0, 0.5, 1, 7, 3, 1024, 3600
    bracket = (W / 750 * P[3] + ((2 * W + u) / 750 + 0.00372314453125 + R8 / 750) * 80
               + (q((W + u) * 32768 / 750) + W / 750) * 140 + ((W + R8) / 750) * 197)
    Pw = bracket * (pw * r * K) + 50 + 16.79 * r
    Tb = S / r + 3
    x = math.ceil((Tb + ai) / pi)
    N = (WI - x * pi) // pi + 1
    rows['waves'] = Tb * Pw / WI + (N * ai * E + N * 400) / WI + (WI - N * ai - Tb) * 1.3 / WI
    wave_mem = rnd(((3 * cells * n + 32) * 4320 + 30 * 86400 / WI * (24 * S + 60)) / 1048576 * 10) / 10
#data logger : 212 - byte profiles, wake - up 5 s, keep awake chosen by the lower power
    tg = 212 * 10 / 115200
    V, U = 30 * 86400 / pi, 30 * 86400
    logger = lambda a: V * ((5 + (tg + 1 if a else tg + 10)) * 110 + 540) / U + 10
    keep = 1 if logger(0) > logger(1) else 0
    rows['logger'] = rows['plain'] + logger(keep)
    for k, v in rows.items():
        print("%s: power %.6f W, energy %.4f Wh, utilization %d" % (k, v * 0.001, v * 0.001 * 720,
                                                                     math.trunc(v * 0.001 * 720 * 100 / 50)))
    print("waves memory %.1f MB, keep awake %d, Z-cell precision %.1f" % (
        wave_mem, keep, rnd(843.75 / (50 * math.sqrt(pings * ai)) * 10) / 10))


budget_variants()
