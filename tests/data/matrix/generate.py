#!/usr/bin/env python3
"""Writes the small catchment of the whole-run matrix (tests/examples/run_matrix_test.cpp)
from the example catchment, byte for byte the same on every machine:

    python3 tests/data/matrix/generate.py

- grids: every second row (the first, third, ...) and column (the second, fourth, ...) of the example's grids, so 25 rows x 30
  columns of 200 m cells over the same valley (the nodata border stays), with
  a hole of 2 x 2 cells cut out of the lower main valley's slope, so that the
  catchment neither fills its rectangle nor is one block per row;
- daily station files: the example's five stations over 1 to 14 March 2020
  (rain, snowfall and a thaw);
- hourly station files over 1 to 3 March 2020, made from the daily values:
  precipitation spread evenly over the day [mm/h], the temperature with a
  daily cycle of +-3 K peaking at 15 h, the radiation [W/m2] a half sine
  between 6 and 18 h with the day's mean, humidity and wind as the day's.
- for the temperature methods of two station files: the temperature at sea
  level [degC] and the lapse rate [K/m] of each station (lapse rates from
  -0.0055 K/m at the first station to -0.0063 K/m at the last, the sea level
  value such that both give the station's temperature at its elevation);
- for the methods of a regression file: per day the least-squares line of
  the stations' temperature against their elevation, the same line in all
  three elevation bands, without a trend plane (-9999) and, in a second
  file, with the least-squares plane of its residuals over x and y;
- for the snow slides and the wind-driven deposition, from the elevation
  model: the slope [deg] (steepest of the four neighbours), the shares of a
  cell's sliding snow towards the cell above, left, right and below (in
  proportion to the drop towards each lower neighbour; none where no
  neighbour is lower) and a deposition index [-] (1 plus the cell's depth
  below the mean of its neighbours [m] / 100, within 0.5 to 1.5);
- for dynamic glaciers, from the static glacier: its glacierized share
  [1/1] (ice 1, firn 0.6, elsewhere 0) and its code (1 on the glacier, 0
  elsewhere); for the permafrost, the thaw coefficient [m/day^0.5]: 0.02
  above 1200 m, nodata below;
- for the glacier variants a warm spell: the daily temperatures plus 8 K, so
  that the ridge's ice and firn melt;
- the observed discharge of the daily and the hourly run, the list of the
  snow survey (7 March) and of two gauged levels of the lake (5 and 10 March);
- for the bilinear and spline methods, station files on a mesh of 4 x 3
  stations on and around the catchment's rectangle (the corners, every
  2000 m west to east and 2500 m south to north): per day the inverse
  distance weighted mean of the five stations' values;
- for the variant that crosses a month's and a year's end, the station files
  and the observed discharge of 30 December 2020 to 2 January 2021 (the
  example's last two days, then its first two stamped 2021).
Only plain arithmetic and the example's own numbers: no random numbers.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "..", "examples", "catchment")
NODATA = -9999
GRIDS = ["elevation", "subbasins", "landuse", "soil", "topographic_index", "conductivity", "flow_times",
         "soil_storage", "ice_firn", "lake_codes", "max_ponding_storage", "snow_survey"]
STATIONS = ["temperature", "precipitation", "radiation", "humidity", "wind"]


def read_grid(name):
    with open(os.path.join(EXAMPLE, name + ".asc")) as f:
        lines = f.read().split("\n")
    header = [line.split() for line in lines[:6]]
    rows = [line.split() for line in lines[6:] if line.strip()]
    return header, rows


def coarse(rows):
    return [row[1::2] for row in rows[0::2]]


def find_hole(subbasins, lakes, glacier):
    """The first 2 x 2 block of subbasin 4, scanning from the middle row, whose
    ring of neighbours is all catchment without lake or glacier."""
    nrows, ncols = len(subbasins), len(subbasins[0])

    def land(r, c):
        return (0 <= r < nrows and 0 <= c < ncols and subbasins[r][c] != str(NODATA)
                and lakes[r][c] == str(NODATA) and glacier[r][c] in (str(NODATA), "0"))

    for r in range(nrows // 2, nrows - 2):
        for c in range(1, ncols - 2):
            if all(subbasins[r + i][c + j] == "4" for i in (0, 1) for j in (0, 1)) and \
                    all(land(r + i, c + j) for i in range(-1, 3) for j in range(-1, 3)):
                return r, c
    raise SystemExit("no place for the hole")


def write_grid(name, header, rows):
    text = "ncols         %d\nnrows         %d\n" % (len(rows[0]), len(rows))
    text += "xllcorner     %s\nyllcorner     %s\n" % (header[2][1], header[3][1])
    text += "cellsize      %d\nnodata_value  %s\n" % (2 * int(header[4][1]), header[5][1])
    text += "".join(" ".join(row) + "\n" for row in rows)
    with open(os.path.join(HERE, name + ".asc"), "w", newline="\n") as f:
        f.write(text)


def write_grids():
    grids = {}
    for name in GRIDS:
        header, rows = read_grid(name)
        grids[name] = (header, coarse(rows))
    r0, c0 = find_hole(grids["subbasins"][1], grids["lake_codes"][1], grids["ice_firn"][1])
    for name, (header, rows) in grids.items():
        for i in (0, 1):
            for j in (0, 1):
                rows[r0 + i][c0 + j] = header[5][1]
        write_grid(name, header, rows)


def station_lines(name):
    with open(os.path.join(EXAMPLE, name + ".txt")) as f:
        lines = f.read().split("\n")
    return lines[:5], [line.split() for line in lines[5:] if line.strip()]


def march(rows, last_day):
    return [row for row in rows if row[1] == "3" and int(row[2]) <= last_day]


def hourly_value(name, daily, hour):
    if name == "precipitation":
        return daily / 24.0
    if name == "temperature":
        return daily + 3.0 * math.cos(2.0 * math.pi * (hour - 15) / 24.0)
    if name == "radiation":
        # half sine over 12 h whose mean over 24 h is the day's mean
        if 6 < hour <= 18:
            return daily * math.pi * math.sin(math.pi * (hour - 6.5) / 12.0)
        return 0.0
    return daily


def write_stations():
    for name in STATIONS:
        head, rows = station_lines(name)
        with open(os.path.join(HERE, name + ".txt"), "w", newline="\n") as f:
            f.write("\n".join(head) + "\n")
            for row in march(rows, 14):
                f.write(" ".join(row) + "\n")
        if name == "temperature":
            warm_head = list(head)
            warm_head[0] = "Korvo matrix catchment: daily air temperature plus 8 K [degC], stamped at hour 24"
            with open(os.path.join(HERE, "temperature_warm.txt"), "w", newline="\n") as f:
                f.write("\n".join(warm_head) + "\n")
                for row in march(rows, 14):
                    f.write(" ".join(row[:4] + ["%.1f" % (float(v) + 8.0) for v in row[4:]]) + "\n")
        hourly_head = list(head)
        hourly_head[0] = head[0].split(":")[0] + ": hourly values made from the daily ones, stamped at the end of their hour"
        with open(os.path.join(HERE, name + "_hourly.txt"), "w", newline="\n") as f:
            f.write("\n".join(hourly_head) + "\n")
            for row in march(rows, 3):
                for hour in range(1, 25):
                    values = ["%.2f" % hourly_value(name, float(v), hour) for v in row[4:]]
                    f.write(" ".join(row[:3] + [str(hour)] + values) + "\n")


def write_observed():
    with open(os.path.join(EXAMPLE, "observed_discharge.txt")) as f:
        lines = f.read().split("\n")
    rows = [line for line in lines[2:] if line.split()[1:2] == ["3"] and int(line.split()[2]) <= 14]
    with open(os.path.join(HERE, "observed_discharge.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines[:2] + rows) + "\n")


def write_two_file_temperature():
    head, rows = station_lines("temperature")
    elevations = [float(v) for v in head[1].split()[4:]]
    lapse = [-0.0055 - 0.0002 * k for k in range(len(elevations))]
    sea_head = list(head)
    sea_head[0] = "Korvo matrix catchment: daily air temperature at sea level [degC], stamped at hour 24"
    lapse_head = list(head)
    lapse_head[0] = "Korvo matrix catchment: daily lapse rate of the air temperature [K/m], stamped at hour 24"
    with open(os.path.join(HERE, "temperature_sea_level.txt"), "w", newline="\n") as sea, \
            open(os.path.join(HERE, "temperature_lapse.txt"), "w", newline="\n") as rate:
        sea.write("\n".join(sea_head) + "\n")
        rate.write("\n".join(lapse_head) + "\n")
        for row in march(rows, 14):
            t = [float(v) for v in row[4:]]
            sea.write(" ".join(row[:4] + ["%.4f" % (t[k] - lapse[k] * elevations[k]) for k in range(len(t))]) + "\n")
            rate.write(" ".join(row[:4] + ["%.4f" % v for v in lapse]) + "\n")


def write_regression():
    head, rows = station_lines("temperature")
    z = [float(v) for v in head[1].split()[4:]]
    x = [float(v) for v in head[2].split()[4:]]
    y = [float(v) for v in head[3].split()[4:]]
    n = float(len(z))
    mx, my = sum(x) / n, sum(y) / n
    with open(os.path.join(HERE, "temperature_regression.txt"), "w", newline="\n") as flat, \
            open(os.path.join(HERE, "temperature_regression_plane.txt"), "w", newline="\n") as plane:
        flat.write("jr mo tg hh  a1 b1 h_low a2 b2 h_up a3 b3 c0 cx cy: daily elevation regression of the "
                   "temperature [degC, K/m, m], no trend plane\n")
        plane.write("jr mo tg hh  a1 b1 h_low a2 b2 h_up a3 b3 c0 cx cy: daily elevation regression of the "
                    "temperature [degC, K/m, m] with the trend plane of its residuals [degC, K/m, K/m]\n")
        for row in march(rows, 14):
            t = [float(v) for v in row[4:]]
            mz, mt = sum(z) / n, sum(t) / n
            b = sum((z[k] - mz) * (t[k] - mt) for k in range(len(z))) / sum((v - mz) ** 2 for v in z)
            a = mt - b * mz
            line = ["%.5f" % a, "%.7f" % b, "800"] * 2 + ["%.5f" % a, "%.7f" % b]
            line[5] = "1400"
            flat.write(" ".join(row[:4] + line + ["-9999", "-9999", "-9999"]) + "\n")
            # The residuals' least-squares plane over the stations' x and y,
            # which stands in for the intercept a.
            r = [t[k] - a - b * z[k] for k in range(len(z))]
            sxx = sum((v - mx) ** 2 for v in x)
            syy = sum((v - my) ** 2 for v in y)
            sxy = sum((x[k] - mx) * (y[k] - my) for k in range(len(z)))
            sxr = sum((x[k] - mx) * r[k] for k in range(len(z)))
            syr = sum((y[k] - my) * r[k] for k in range(len(z)))
            det = sxx * syy - sxy * sxy
            cx = (sxr * syy - syr * sxy) / det
            cy = (syr * sxx - sxr * sxy) / det
            c0 = a + sum(r) / n - cx * mx - cy * my
            plane.write(" ".join(row[:4] + line + ["%.6f" % c0, "%.9e" % cx, "%.9e" % cy]) + "\n")


MESH_X = [600000.0, 602000.0, 604000.0, 606000.0]
MESH_Y = [5200000.0, 5202500.0, 5205000.0]


def idw(x, y, xs, ys, values):
    weights = [1.0 / ((x - xs[k]) ** 2 + (y - ys[k]) ** 2) for k in range(len(xs))]
    return sum(w * v for w, v in zip(weights, values)) / sum(weights)


def write_mesh(name, title, head, rows, value_format):
    """The station file `name` on the mesh of MESH_X x MESH_Y, row by row
    from the south: per day and mesh station the inverse distance weighted
    mean (power 2) of the five stations' values `rows`, the elevation the
    same mean of theirs."""
    z = [float(v) for v in head[1].split()[4:]]
    x = [float(v) for v in head[2].split()[4:]]
    y = [float(v) for v in head[3].split()[4:]]
    mesh = [(mx, my) for my in MESH_Y for mx in MESH_X]
    lines = [title,
             "YYYY MM DD HH " + " ".join("%.0f" % idw(mx, my, x, y, z) for mx, my in mesh),
             "YYYY MM DD HH " + " ".join("%.0f" % mx for mx, _ in mesh),
             "YYYY MM DD HH " + " ".join("%.0f" % my for _, my in mesh),
             "YYYY MM DD HH " + " ".join("M%d" % (k + 1) for k in range(len(mesh)))]
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
        for date, values in rows:
            f.write(" ".join(date + [value_format % idw(mx, my, x, y, values) for mx, my in mesh]) + "\n")


def write_mesh_stations():
    head, rows = station_lines("precipitation")
    write_mesh("precipitation_mesh.txt",
               "Korvo matrix catchment: daily precipitation [mm per step] on a mesh of 4 x 3 stations around the "
               "catchment, inverse distance weighted from the five stations, stamped at hour 24",
               head, [(row[:4], [float(v) for v in row[4:]]) for row in march(rows, 14)], "%.2f")
    for name, title in (("temperature_sea_level", "daily air temperature at sea level [degC]"),
                        ("temperature_lapse", "daily lapse rate of the air temperature [K/m]")):
        head, rows = station_lines_here(name)
        write_mesh(name + "_mesh.txt",
                   "Korvo matrix catchment: " + title + " on a mesh of 4 x 3 stations around the catchment, "
                   "inverse distance weighted from the five stations, stamped at hour 24",
                   head, [(row[:4], [float(v) for v in row[4:]]) for row in rows], "%.4f" if "sea" in name else "%.6f")


def station_lines_here(name):
    with open(os.path.join(HERE, name + ".txt")) as f:
        lines = f.read().split("\n")
    return lines[:5], [line.split() for line in lines[5:] if line.strip()]


def write_observed_hourly_and_survey():
    with open(os.path.join(HERE, "observed_discharge.txt")) as f:
        lines = f.read().split("\n")
    with open(os.path.join(HERE, "observed_discharge_hourly.txt"), "w", newline="\n") as f:
        f.write(lines[0].replace("daily mean stamped at hour 24", "the day's mean every hour") + "\n" + lines[1] + "\n")
        for line in lines[2:5]:
            y, m, d, _, q = line.split()
            for hour in range(1, 25):
                f.write("%s %s %s %d %s\n" % (y, m, d, hour, q))
    with open(os.path.join(HERE, "snow_survey_list.txt"), "w", newline="\n") as f:
        f.write("snow survey: snow water equivalent [mm]\n" + "YYYY MM DD HH 0\n" * 3 +
                "YYYY MM DD HH grid\n2020 3 7 24 snow_survey.asc\n")
    with open(os.path.join(HERE, "lake_levels.txt"), "w", newline="\n") as f:
        f.write("water level of the lake (SP 1) [m a.s.l.], gauged\n" + "YYYY MM DD HH 0\n" * 3 +
                "YYYY MM DD HH level\n2020 3 5 24 637.80\n2020 3 10 24 637.70\n")


def write_slide_grids():
    header, _ = read_grid("elevation")  # the example's header: write_grid doubles its cell size
    with open(os.path.join(HERE, "elevation.asc")) as f:
        z = [line.split() for line in f.read().split("\n")[6:] if line.strip()]
    nrows, ncols = len(z), len(z[0])
    size = 2.0 * float(header[4][1])
    slope = [[str(NODATA)] * ncols for _ in range(nrows)]
    deposition = [[str(NODATA)] * ncols for _ in range(nrows)]
    fractions = [[[str(NODATA)] * ncols for _ in range(nrows)] for _ in range(4)]
    for r in range(nrows):
        for c in range(ncols):
            if z[r][c] == str(NODATA):
                continue
            here = float(z[r][c])
            drops, heights = [], []
            for dr, dc in ((-1, 0), (0, -1), (0, 1), (1, 0)):  # above, left, right, below
                rr, cc = r + dr, c + dc
                if 0 <= rr < nrows and 0 <= cc < ncols and z[rr][cc] != str(NODATA):
                    heights.append(float(z[rr][cc]))
                    drops.append(max(0.0, here - float(z[rr][cc])))
                else:
                    drops.append(0.0)
            steepest = max(abs(here - h) for h in heights) if heights else 0.0
            slope[r][c] = "%.2f" % (math.degrees(math.atan(steepest / size)))
            total = sum(drops)
            for k in range(4):
                fractions[k][r][c] = "%.4f" % (drops[k] / total if total > 0 else 0.0)
            mean = sum(heights) / len(heights) if heights else here
            deposition[r][c] = "%.3f" % min(1.5, max(0.5, 1.0 + (mean - here) / 100.0))
    write_grid("slope_angle", header, slope)
    for k in range(4):
        write_grid("slidefraction%d" % (k + 1), header, fractions[k])
    write_grid("deposition_index", header, deposition)


def write_glacier_and_permafrost_grids():
    header, _ = read_grid("elevation")

    def grid(name):
        with open(os.path.join(HERE, name + ".asc")) as f:
            return [line.split() for line in f.read().split("\n")[6:] if line.strip()]

    z, ice_firn = grid("elevation"), grid("ice_firn")
    share, codes, thaw = [], [], []
    for zr, gr in zip(z, ice_firn):
        share.append([str(NODATA) if v == str(NODATA) else {"1": "1", "2": "0.6"}.get(g, "0") for v, g in zip(zr, gr)])
        codes.append([str(NODATA) if v == str(NODATA) else ("1" if g in ("1", "2") else "0") for v, g in zip(zr, gr)])
        thaw.append(["0.02" if v != str(NODATA) and float(v) > 1200 else str(NODATA) for v in zr])
    write_grid("glacierized_cells", header, share)
    write_grid("glacier_codes", header, codes)
    write_grid("thaw_coefficient", header, thaw)


def year_end(rows):
    """The example's rows of 30 and 31 December 2020, then those of 1 and 2
    January 2020 stamped 2021: the year's end in four days."""
    end = [row for row in rows if row[0] == "2020" and row[1] == "12" and int(row[2]) >= 30]
    start = [["2021"] + row[1:] for row in rows if row[0] == "2020" and row[1] == "1" and int(row[2]) <= 2]
    return end + start


def write_year_end():
    for name in STATIONS:
        head, rows = station_lines(name)
        head = list(head)
        head[0] += " (30 December 2020 to 2 January 2021: the example's last two days, then its first two as 2021's)"
        with open(os.path.join(HERE, name + "_year_end.txt"), "w", newline="\n") as f:
            f.write("\n".join(head) + "\n")
            for row in year_end(rows):
                f.write(" ".join(row) + "\n")
    with open(os.path.join(EXAMPLE, "observed_discharge.txt")) as f:
        lines = f.read().split("\n")
    rows = year_end([line.split() for line in lines[2:] if line.strip()])
    with open(os.path.join(HERE, "observed_discharge_year_end.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines[:2] + [" ".join(row) for row in rows]) + "\n")


write_grids()
write_slide_grids()
write_glacier_and_permafrost_grids()
write_stations()
write_observed()
write_two_file_temperature()
write_regression()
write_mesh_stations()
write_observed_hourly_and_survey()
write_year_end()
