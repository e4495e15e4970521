#!/usr/bin/env python3
"""Writes Korvo's synthetic example catchment: its grids and five station files
(the observed discharge comes from make_observed.py, which needs korvo).

    python3 generate.py

rewrites every data file beside this script, byte for byte the same on every
machine: the random numbers come from the linear congruential generator below,
the exponential, logarithm and cosine are computed here with plain arithmetic,
and the elevation model is handled in whole decimetres. Korvo itself never
needs this script; the files it writes are kept with it.
"""

import heapq
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Grid geometry: 50 rows x 60 columns of 100 m cells.
NROWS, NCOLS = 50, 60
XLL, YLL, CELLSIZE = 600000, 5200000, 100
NODATA = -9999

# Codes used in the grids (listed in README.md).
SOIL_STONY, SOIL_LOAM, SOIL_ALLUVIAL = 1, 2, 3
LU_CROP, LU_GRASS, LU_FOREST, LU_WATER = 10, 20, 30, 90

YEAR = 2020
PI = 3.141592653589793
LN2 = 0.6931471805599453


class Lcg:
    """32-bit linear congruential generator; one instance per purpose."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def uniform(self):
        """Uniform in the open interval (0, 1)."""
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return (self.state + 0.5) / 4294967296.0

    def normal(self):
        """Approximately standard normal: sum of twelve uniforms minus six."""
        total = 0.0
        for _ in range(12):  # a plain loop: sum() rounds differently across versions
            total += self.uniform()
        return total - 6.0


# Elementary functions from plain arithmetic, so that no C library or Python
# version changes a digit (math.sqrt, frexp and ldexp are exact by IEEE 754).
def exp_(x):
    k = int(x / LN2 + (0.5 if x >= 0 else -0.5))
    r = x - k * LN2
    term, total = 1.0, 1.0
    for n in range(1, 25):
        term *= r / n
        total += term
    return math.ldexp(total, k)


def log_(x):
    m, e = math.frexp(x)  # x = m * 2^e, 0.5 <= m < 1 (exact)
    t = (m - 1.0) / (m + 1.0)
    t2, term, total = t * t, t, 0.0
    for n in range(1, 60, 2):
        total += term / n
        term *= t2
    return 2.0 * total + e * LN2


def cos_(x):
    x -= 2.0 * PI * int(x / (2.0 * PI))
    if x > PI:
        x -= 2.0 * PI
    elif x < -PI:
        x += 2.0 * PI
    term, total, x2 = 1.0, 1.0, x * x
    for n in range(1, 30):
        term *= -x2 / ((2 * n - 1) * (2 * n))
        total += term
    return total


# ----------------------------------------------------------------- terrain
# River network as polylines of (row, column) in cell units, each listed from
# its downstream end; the tributaries start at a vertex of the main river.
MAIN = [(50.4, 31.0), (45.0, 29.5), (39.0, 31.5), (32.0, 29.8), (27.0, 28.5),
        (22.0, 30.2), (15.0, 29.0), (9.0, 27.5), (5.0, 28.5)]
WEST = [(32.0, 29.8), (29.0, 25.0), (26.0, 19.0), (23.0, 14.0), (19.5, 10.5),
        (17.5, 9.5)]
EAST = [(22.0, 30.2), (20.0, 36.0), (18.5, 42.0), (16.0, 47.0), (13.0, 51.0),
        (11.5, 52.5)]


def dist(p, q):
    dy, dx = p[0] - q[0], p[1] - q[1]
    return math.sqrt(dy * dy + dx * dx)


def densify(line):
    """Points every 0.25 cells along a polyline with their flow length [cells]."""
    points, length = [], 0.0
    for a, b in zip(line, line[1:]):
        seg = dist(a, b)
        steps = max(1, int(seg / 0.25))
        for k in range(steps):
            f = k / steps
            points.append(((a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])),
                           length + f * seg))
        length += seg
    points.append((line[-1], length))
    return points


def length_to(line, vertex):
    total = 0.0
    for a, b in zip(line, line[1:]):
        if a == vertex:
            return total
        total += dist(a, b)
    raise ValueError("vertex not on line")


def channel_points():
    """(point, bed elevation [m]) along every river of the network."""
    out = []
    for p, s in densify(MAIN):
        out.append((p, 370.0 + 6.0 * s + 0.06 * s * s))
    for trib in (WEST, EAST):
        s0 = length_to(MAIN, trib[0])
        z0 = 370.0 + 6.0 * s0 + 0.06 * s0 * s0
        for p, t in densify(trib):
            out.append((p, z0 + 7.0 * t + 0.1 * t * t))
    return out


def value_noise(rng, spacing):
    """Smooth noise in [-1, 1] on the cell grid from a coarse random lattice."""
    nr, nc = NROWS // spacing + 2, NCOLS // spacing + 2
    lattice = [[2.0 * rng.uniform() - 1.0 for _ in range(nc)] for _ in range(nr)]
    grid = []
    for i in range(NROWS):
        row = []
        for j in range(NCOLS):
            y, x = i / spacing, j / spacing
            i0, j0 = int(y), int(x)
            fy, fx = y - i0, x - j0
            fy, fx = fy * fy * (3 - 2 * fy), fx * fx * (3 - 2 * fx)
            top = lattice[i0][j0] * (1 - fx) + lattice[i0][j0 + 1] * fx
            bottom = lattice[i0 + 1][j0] * (1 - fx) + lattice[i0 + 1][j0 + 1] * fx
            row.append(top * (1 - fy) + bottom * fy)
        grid.append(row)
    return grid


def boundary_ratio(r, c):
    """Below 1 inside the ridge ring that encloses the catchment."""
    dy, dx = (r - 26.0) / 20.0, (c - 30.5) / 23.5
    rad = math.sqrt(dy * dy + dx * dx)
    if rad == 0.0:
        return 0.0
    u = complex(dx, -dy) / rad  # direction as a unit complex number
    u2 = u * u
    u3 = u2 * u
    wobble = 1.0 + 0.09 * u3.real + 0.06 * u2.imag + 0.04 * (u3 * u2).real
    return rad / wobble


def smoothstep(u):
    u = min(max(u, 0.0), 1.0)
    return u * u * (3.0 - 2.0 * u)


def raw_terrain():
    """Elevation [dm] of every cell of the full rectangle, and its river distance."""
    rng = Lcg(20200101)
    coarse, fine = value_noise(rng, 8), value_noise(rng, 3)
    channel = channel_points()
    z, dchan = [], []
    for i in range(NROWS):
        zrow, drow = [], []
        for j in range(NCOLS):
            p = (i + 1.0, j + 1.0)
            d, zc = min((dist(p, q), zq) for q, zq in channel)
            side = 22.0 * min(d, 12.0) + 530.0 * smoothstep(d / 15.0)
            noise = (70.0 * coarse[i][j] + 15.0 * fine[i][j]) * smoothstep(d / 4.0)
            rho = boundary_ratio(*p)
            # outer slopes fall away; the river keeps its bed through the gap
            drop = 1500.0 * max(0.0, rho - 0.98) * smoothstep(d / 2.5)
            zrow.append(int(round(10.0 * (zc + side + noise - drop))))
            drow.append(d)
        z.append(zrow)
        dchan.append(drow)
    return z, dchan


NEIGHBOURS = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)]


def inside(i, j):
    return 0 <= i < NROWS and 0 <= j < NCOLS


def fill_and_route(z):
    """Fills pits (1 dm rise per cell) by flooding from the border and returns
    for every cell the cell it drains to (None on the border)."""
    z = [row[:] for row in z]
    down = [[None] * NCOLS for _ in range(NROWS)]
    seen = [[False] * NCOLS for _ in range(NROWS)]
    heap, order = [], 0
    for i in range(NROWS):
        for j in range(NCOLS):
            if i in (0, NROWS - 1) or j in (0, NCOLS - 1):
                heapq.heappush(heap, (z[i][j], order, i, j))
                order += 1
                seen[i][j] = True
    while heap:
        zc, _, i, j = heapq.heappop(heap)
        for di, dj in NEIGHBOURS:
            a, b = i + di, j + dj
            if inside(a, b) and not seen[a][b]:
                seen[a][b] = True
                z[a][b] = max(z[a][b], zc + 1)
                down[a][b] = (i, j)
                heapq.heappush(heap, (z[a][b], order, a, b))
                order += 1
    return z, down


def upstream_counts(down):
    """Number of cells draining through every cell, itself included."""
    count = [[1] * NCOLS for _ in range(NROWS)]
    cells = sorted(((i, j) for i in range(NROWS) for j in range(NCOLS)),
                   key=lambda c: -depth(down, c))
    for i, j in cells:
        if down[i][j] is not None:
            a, b = down[i][j]
            count[a][b] += count[i][j]
    return count


def depth(down, cell):
    n = 0
    while down[cell[0]][cell[1]] is not None:
        cell = down[cell[0]][cell[1]]
        n += 1
    return n


def flow_path(down, cell):
    """The cells from a cell down to the border of the grid."""
    path = []
    while cell is not None:
        path.append(cell)
        cell = down[cell[0]][cell[1]]
    return path


def last_before(path, stop):
    """The last cell of a flow path before it enters a set of cells."""
    for cell, nxt in zip(path, path[1:]):
        if nxt in stop:
            return cell
    raise ValueError("the path never reaches the river")


def river_cell(count, point):
    """The cell of largest upstream area within 1.5 cells of a river point."""
    best = None
    for i in range(NROWS):
        for j in range(NCOLS):
            if dist((i + 1.0, j + 1.0), point) <= 1.5:
                if best is None or count[i][j] > count[best[0]][best[1]]:
                    best = (i, j)
    return best


def point_along(line, length):
    """The point at a flow length [cells] from the downstream end of a line."""
    for p, s in densify(line):
        if s >= length:
            return p
    return line[-1]


def build_grids():
    z, dchan = raw_terrain()
    z, down = fill_and_route(z)
    count = upstream_counts(down)

    # Subbasin outlets; every cell takes the code of the first outlet below it.
    # Each headwater subbasin ends at its last cell before the confluence, so
    # that subbasins 1, 2 and 3 all drain into subbasin 4.
    outlet = river_cell(count, point_along(MAIN, 4.5))
    main = flow_path(down, river_cell(count, point_along(MAIN, 40.0)))
    main = main[:main.index(outlet) + 1]
    east = last_before(flow_path(down, river_cell(count, point_along(EAST, 6.0))), set(main))
    west = last_before(flow_path(down, river_cell(count, point_along(WEST, 6.0))), set(main))
    upper = main[main.index(down[east[0]][east[1]]) - 1]
    outlets = {upper: 1, east: 2, west: 3, outlet: 4}
    zone = [[NODATA] * NCOLS for _ in range(NROWS)]
    for i in range(NROWS):
        for j in range(NCOLS):
            cell = (i, j)
            while cell is not None and cell not in outlets:
                cell = down[cell[0]][cell[1]]
            if cell is not None:
                zone[i][j] = outlets[cell]

    # A small lake in the western valley: flat at its lowest cell.
    lake = [(i, j) for i in range(NROWS) for j in range(NCOLS)
            if zone[i][j] != NODATA and dist((i + 1.0, j + 1.0), (24.6, 16.4)) <= 1.5]
    level = min(z[i][j] for i, j in lake)
    for i, j in lake:
        z[i][j] = level

    rng = Lcg(777)
    patches = value_noise(rng, 4)
    soil = [[NODATA] * NCOLS for _ in range(NROWS)]
    landuse = [[NODATA] * NCOLS for _ in range(NROWS)]
    dem = [[NODATA] * NCOLS for _ in range(NROWS)]
    lake_set = set(lake)
    for i in range(NROWS):
        for j in range(NCOLS):
            if zone[i][j] == NODATA:
                continue
            dem[i][j] = z[i][j]
            h = z[i][j] / 10.0
            slope = slope_degrees(z, i, j)
            n = patches[i][j]
            if (i, j) in lake_set:
                landuse[i][j], soil[i][j] = LU_WATER, SOIL_ALLUVIAL
                continue
            if h > 1380.0 + 80.0 * n:
                landuse[i][j] = LU_GRASS  # alpine pasture above the tree line
            elif h < 720.0 + 60.0 * n and slope < 18.0:
                landuse[i][j] = LU_CROP
            elif dchan[i][j] < 2.5 + n and h < 1050.0 and slope < 24.0:
                landuse[i][j] = LU_GRASS  # valley meadows
            elif n > 0.45 and slope < 30.0:
                landuse[i][j] = LU_GRASS  # clearings and hill pastures
            else:
                landuse[i][j] = LU_FOREST
            if h > 1350.0 + 60.0 * n or slope > 37.0:
                soil[i][j] = SOIL_STONY
            elif dchan[i][j] < 1.8 and h < 950.0:
                soil[i][j] = SOIL_ALLUVIAL
            else:
                soil[i][j] = SOIL_LOAM
    return z, dem, zone, soil, landuse, down, count


# ---------------------------------------------------------------- soil model
# Saturated conductivity of the soil types [m/s] (the soil table's ksat).
KSAT = {SOIL_STONY: 2e-5, SOIL_LOAM: 8e-6, SOIL_ALLUVIAL: 4e-6}
CHANNEL_CELLS = 40  # upstream cells from which water flows in a channel
HILLSLOPE_SPEED, CHANNEL_SPEED = 0.05, 0.8  # [m/s]
START_SOIL_MOISTURE = 0.6  # relative soil moisture of the cold start [-]


def tan_degrees(a):
    r = a * PI / 180.0
    return cos_(r - PI / 2.0) / cos_(r)


def soil_model_grids(z, zone, soil, down, count):
    """Topographic index ln(a / tan b) from the single-direction flow
    accumulation (a: upstream area per unit contour length [m], b: the local
    slope, at least 0.5 degrees), travel time of surface runoff to the
    subbasin outlet [s], saturated conductivity [m/s] and the start values of
    the soil storage [-]."""
    topo = [[NODATA] * NCOLS for _ in range(NROWS)]
    travel = [[NODATA] * NCOLS for _ in range(NROWS)]
    ksat = [[NODATA] * NCOLS for _ in range(NROWS)]
    storage = [[NODATA] * NCOLS for _ in range(NROWS)]
    for i in range(NROWS):
        for j in range(NCOLS):
            if zone[i][j] == NODATA:
                continue
            a = count[i][j] * CELLSIZE
            slope = max(slope_degrees(z, i, j), 0.5)
            topo[i][j] = log_(a / tan_degrees(slope))
            # Down the flow path while it stays in the subbasin.
            seconds, cell = 0.0, (i, j)
            while True:
                nxt = down[cell[0]][cell[1]]
                if nxt is None or zone[nxt[0]][nxt[1]] != zone[i][j]:
                    break
                step = CELLSIZE * (math.sqrt(2.0) if nxt[0] != cell[0] and nxt[1] != cell[1] else 1.0)
                speed = CHANNEL_SPEED if count[cell[0]][cell[1]] >= CHANNEL_CELLS else HILLSLOPE_SPEED
                seconds += step / speed
                cell = nxt
            travel[i][j] = seconds
            ksat[i][j] = KSAT[soil[i][j]]
            storage[i][j] = START_SOIL_MOISTURE
    return topo, travel, ksat, storage


def glacier_grid(dem, zone):
    """A small static glacier on the eastern ridge, the highest part of the
    eastern tributary (subbasin 2): firn (code 2) from GLACIER_FIRN up, ice
    (code 1) from GLACIER_ICE up, nodata elsewhere. Elevations in dm."""
    glacier = [[NODATA] * NCOLS for _ in range(NROWS)]
    for i in range(NROWS):
        for j in range(NCOLS):
            if zone[i][j] != 2:
                continue
            if dem[i][j] >= GLACIER_FIRN:
                glacier[i][j] = 2
            elif dem[i][j] >= GLACIER_ICE:
                glacier[i][j] = 1
    return glacier


GLACIER_FIRN = 15300  # [dm]
GLACIER_ICE = 15000   # [dm]


# ---------------------------------------------------------------- lakes
LAKE_DEPTH = 3.0       # the lake's cells can hold water up to 3 m [m]
RESERVOIR_DEPTH = 4.0  # the reservoir's full level lies 4 m above its highest cell [m]
RESERVOIR_CELLS = 3    # the reservoir floods the channel of subbasin 1 above its outlet


def upstream_cells(down, i, j):
    return [(a, b) for a in range(max(i - 1, 0), min(i + 2, NROWS)) for b in range(max(j - 1, 0), min(j + 2, NCOLS))
            if down[a][b] == (i, j)]


def lake_grids(dem, zone, landuse, down, count):
    """The lake codes of the routing's lakes and their largest ponding depth
    [m]: lake 1 on the lake's cells (land use water) in the western tributary,
    lake 2 the reservoir behind a dam at the outlet of the upper main valley
    (subbasin 1: its outlet cell and the channel cells above it). Each
    lake's surface at full depth, elevation plus depth, is flat. Nodata
    elsewhere."""
    codes = [[NODATA] * NCOLS for _ in range(NROWS)]
    depth = [[NODATA] * NCOLS for _ in range(NROWS)]
    outlet = [(i, j) for i in range(NROWS) for j in range(NCOLS)
              if zone[i][j] == 1 and down[i][j] is not None and zone[down[i][j][0]][down[i][j][1]] == 4][0]
    lakes = {1: [(i, j) for i in range(NROWS) for j in range(NCOLS) if landuse[i][j] == LU_WATER],
             2: [outlet]}
    for _ in range(RESERVOIR_CELLS - 1):
        i, j = lakes[2][-1]
        lakes[2].append(max(((a, b) for a, b in upstream_cells(down, i, j) if zone[a][b] == 1),
                            key=lambda cell: count[cell[0]][cell[1]]))
    full = {1: min(dem[i][j] for i, j in lakes[1]) / 10.0 + LAKE_DEPTH,
            2: max(dem[i][j] for i, j in lakes[2]) / 10.0 + RESERVOIR_DEPTH}
    for number, cells in lakes.items():
        for i, j in cells:
            codes[i][j] = number
            depth[i][j] = full[number] - dem[i][j] / 10.0
    return codes, depth


def slope_degrees(z, i, j):
    """Slope from central differences on the full elevation model [degrees]."""
    def at(a, b):
        a, b = min(max(a, 0), NROWS - 1), min(max(b, 0), NCOLS - 1)
        return z[a][b] / 10.0
    gx = (at(i, j + 1) - at(i, j - 1)) / (2.0 * CELLSIZE)
    gy = (at(i + 1, j) - at(i - 1, j)) / (2.0 * CELLSIZE)
    g = math.sqrt(gx * gx + gy * gy)
    # atan by bisection keeps the result independent of the C library
    lo, hi = 0.0, 90.0
    for _ in range(50):
        mid = 0.5 * (lo + hi)
        a = mid * PI / 180.0
        if g * cos_(a) > cos_(a - PI / 2.0):
            lo = mid
        else:
            hi = mid
    return lo


# ---------------------------------------------------------------- snow survey
SURVEY_DATE = (2020, 2, 15, 24)  # the day the survey's snow storage replaces the model's
SURVEY_BASE = 700.0              # below this elevation the survey found no snow [m]
SURVEY_GRADIENT = 0.25           # snow water equivalent per metre above it [mm/m]


def snow_survey(dem, codes):
    """A snow survey of 15 February: the snow water equivalent [mm], one
    decimal, growing with elevation above SURVEY_BASE; none on the lakes."""
    survey = [[NODATA] * NCOLS for _ in range(NROWS)]
    for i in range(NROWS):
        for j in range(NCOLS):
            if dem[i][j] == NODATA:
                continue
            swe = max(0.0, SURVEY_GRADIENT * (dem[i][j] / 10.0 - SURVEY_BASE))
            survey[i][j] = 0.0 if codes[i][j] != NODATA else float("%.1f" % swe)
    return survey


def write_survey_list(grid_file):
    """The data assimilation's list of snow-storage grids: five header lines,
    then one dated grid file."""
    lines = ["snow survey: snow water equivalent [mm]", "YYYY MM DD HH 0", "YYYY MM DD HH 0",
             "YYYY MM DD HH 0", "YYYY MM DD HH grid", "%d %d %d %d %s" % (SURVEY_DATE + (grid_file,))]
    with open(os.path.join(HERE, "snow_survey_list.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_grid(name, grid, fmt):
    lines = ["ncols         %d" % NCOLS, "nrows         %d" % NROWS,
             "xllcorner     %d" % XLL, "yllcorner     %d" % YLL,
             "cellsize      %d" % CELLSIZE, "nodata_value  %d" % NODATA]
    for row in grid:
        lines.append(" ".join(str(NODATA) if v == NODATA else fmt(v) for v in row))
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def decimetres(v):
    return "%d.%d" % (v // 10, v % 10)


# ---------------------------------------------------------------- stations
# (name, row, column, offset east [m], offset north [m]); the elevation is the
# rounded elevation model at the cell.
STATIONS = [("Outlet", 45, 29, 23, -41), ("Lakeside", 26, 17, -35, 18),
            ("Eastvalley", 17, 50, 12, 30), ("Northslope", 11, 37, -20, -12),
            ("Ridge", 26, 55, 40, 5)]


def station_table(z):
    out = []
    for name, r, c, dx, dy in STATIONS:
        x = XLL + (c - 0.5) * CELLSIZE + dx
        y = YLL + (NROWS - r + 0.5) * CELLSIZE + dy
        out.append((name, int(x), int(y), int(round(z[r - 1][c - 1] / 10.0))))
    return out


def dates():
    lengths = [31, 29 if YEAR % 4 == 0 and (YEAR % 100 != 0 or YEAR % 400 == 0) else 28,
               31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    return [(YEAR, m + 1, d + 1) for m in range(12) for d in range(lengths[m])]


def weather(stations):
    """Daily series per variable: {variable: [[v1..vn] per day]}."""
    rng = Lcg(4711)
    elev = [s[3] for s in stations]
    days = dates()
    series = {k: [] for k in ("temperature", "precipitation", "radiation",
                              "humidity", "wind")}
    anomaly, wet = 0.0, False
    for doy in range(1, len(days) + 1):
        summer = 0.5 - 0.5 * cos_(2.0 * PI * (doy - 18) / 366.0)  # 0 winter .. 1 summer
        wet = rng.uniform() < ((0.62 if wet else 0.26) + 0.06 * summer)
        anomaly = 0.75 * anomaly + 1.8 * rng.normal()
        t_sea = 10.5 - 10.0 * cos_(2.0 * PI * (doy - 18) / 366.0) + anomaly - (1.0 if wet else 0.0)
        amount = (5.0 + 4.0 * summer) * -log_(rng.uniform()) if wet else 0.0
        cloud = 0.75 + 0.25 * rng.uniform() if wet else 0.1 + 0.55 * rng.uniform()
        clear = 195.0 - 135.0 * cos_(2.0 * PI * (doy + 9) / 366.0)  # clear-sky daily mean [W/m2]
        gusty = rng.uniform() < 0.035 + 0.04 * (1.0 - summer)
        calm = exp_(0.35 * rng.normal()) * ((2.2 + rng.uniform()) if gusty else 1.0)
        row = {k: [] for k in series}
        for z in elev:
            t = t_sea - 0.0065 * z + 0.4 * rng.normal()
            p = amount * (1.0 + 0.0006 * (z - 500.0)) * (0.75 + 0.5 * rng.uniform())
            if amount < 1.5 and rng.uniform() < 0.3:
                p = 0.0
            rad = max(5.0, clear * (1.0 - 0.72 * cloud) * (1.0 + 0.00008 * (z - 500.0))
                      + 4.0 * rng.normal())
            rh = 95.0 - 0.13 * rad + 0.002 * (z - 500.0) + 4.0 * rng.normal()
            if wet:
                rh += 6.0
            wind = (1.6 + 0.0015 * (z - 500.0)) * calm * (1.2 if wet else 1.0) \
                * (0.9 + 0.2 * rng.uniform())
            row["temperature"].append(round(t, 1))
            row["precipitation"].append(round(p, 1))
            row["radiation"].append(round(rad, 1))
            row["humidity"].append(round(min(100.0, max(20.0, rh)), 1))
            row["wind"].append(round(max(0.2, wind), 1))
        for k in series:
            series[k].append(row[k])
    return series


def punch_gaps(values, seed):
    """Marks a few values missing: two single days and a three-day outage of
    one station, never the first or last day and never a whole day."""
    rng = Lcg(seed)
    n = len(values[0])
    for _ in range(2):
        values[5 + int(rng.uniform() * 350)][int(rng.uniform() * n)] = NODATA
    start, station = 20 + int(rng.uniform() * 320), int(rng.uniform() * n)
    for d in range(start, start + 3):
        values[d][station] = NODATA


VARIABLES = [
    ("temperature", "temperature.txt", "air temperature [degC]", 101),
    ("precipitation", "precipitation.txt", "precipitation [mm per step]", 102),
    ("radiation", "radiation.txt", "global radiation [W/m2]", 103),
    ("humidity", "humidity.txt", "relative humidity [%]", 104),
    ("wind", "wind.txt", "wind speed [m/s]", 105),
]


def write_station_file(name, title, stations, values):
    lines = [
        "Korvo example catchment: daily %s, value of the day stamped at hour 24; "
        "lines 2-4: station elevation [m], x [m], y [m]" % title,
        "YYYY MM DD HH " + " ".join(str(s[3]) for s in stations),
        "YYYY MM DD HH " + " ".join(str(s[1]) for s in stations),
        "YYYY MM DD HH " + " ".join(str(s[2]) for s in stations),
        "YYYY MM DD HH " + " ".join(s[0] for s in stations),
    ]
    for (y, m, d), row in zip(dates(), values):
        lines.append("%d %d %d 24 " % (y, m, d) + " ".join(
            str(NODATA) if v == NODATA else "%.1f" % v for v in row))
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ------------------------------------------------- observed discharge
# The gauge is a Korvo run of the example itself (make_observed.py), which
# writes its file through this function.
def write_observed_file(values):
    lines = [
        "Korvo example catchment: synthetic observed discharge at the outlet [m3/s], daily mean stamped at hour 24",
        "YYYY MM DD HH Outlet",
    ]
    for (y, m, d), v in zip(dates(), values):
        lines.append("%d %d %d 24 %.3f" % (y, m, d, v))
    with open(os.path.join(HERE, "observed_discharge.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    z, dem, zone, soil, landuse, down, count = build_grids()
    write_grid("elevation.asc", dem, decimetres)
    write_grid("subbasins.asc", zone, str)
    write_grid("soil.asc", soil, str)
    write_grid("landuse.asc", landuse, str)
    topo, travel, ksat, storage = soil_model_grids(z, zone, soil, down, count)
    write_grid("topographic_index.asc", topo, lambda v: "%.4f" % v)
    write_grid("flow_times.asc", travel, lambda v: "%.0f" % v)
    write_grid("conductivity.asc", ksat, lambda v: "%.1e" % v)
    write_grid("soil_storage.asc", storage, lambda v: "%.2f" % v)
    write_grid("ice_firn.asc", glacier_grid(dem, zone), str)
    codes, depth = lake_grids(dem, zone, landuse, down, count)
    write_grid("lake_codes.asc", codes, str)
    write_grid("max_ponding_storage.asc", depth, lambda v: "%.1f" % v)
    write_grid("snow_survey.asc", snow_survey(dem, codes), lambda v: "%.1f" % v)
    write_survey_list("snow_survey.asc")
    stations = station_table(z)
    series = weather(stations)
    for key, name, title, seed in VARIABLES:
        punch_gaps(series[key], seed)
        write_station_file(name, title, stations, series[key])


if __name__ == "__main__":
    main()
