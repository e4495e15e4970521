# The whole-run matrix's catchment (tests/examples/run_matrix_test.cpp): the
# example's valley on 30 x 25 cells of 200 m with a hole, 1 to 14 March 2020 in
# daily steps. Every variant of the matrix is a short edit of this file; the
# hourly variants read the *_hourly.txt station files of 1 to 3 March.
$set $input = ./
$set $output = output/
[output_interval]
7      steps between progress lines
0      warnings about missing stations off
1      routed discharge in m3/s
0      min_to_int_end [min]: the values are stamped at the end of their day
WriteAsciiGrids = 1
InitialStateDirectory = $input
DefaultOutputDirectory = $output

[output_list]
4      number of subbasins in the output list
1
2
3
4

[coordinates]
47.0   geographic latitude [deg]
9.5    geographic longitude [deg]
15     reference meridian [deg]
0      time shift of data time to local time [h]

[meteo_data_count]
6

[meteo_names]
temperature
temperature_night
precipitation
global_radiation
air_humidity
wind_speed

[model_time]
24     start hour
1      start day
3      start month
2020   start year
24     end hour
14     end day
3      end month
2020   end year

[zone_grid]
subbasins.asc   subbasins 1 to 4

[elevation_model]
elevation.asc   [m]

[standard_grids]
13     number of standard grids
landuse.asc     landuse              1
soil.asc        soil_types           1
subbasins.asc   zonegrid_soilmodel   1
topographic_index.asc  topographic_faktor      1
conductivity.asc       hydraulic_conductivity  1
flow_times.asc         flow_times              1
soil_storage.asc       soil_storage            1
ice_firn.asc           ice_firn                fillcode = 0
none            albedo               readcode = 0   defaultValue = 0.2   fillcode = 0
lake_codes.asc  lake_codes           fillcode = 0
max_ponding_storage.asc  max_ponding_storage  fillcode = 0
none            ponding_storage      readcode = 0   defaultValue = 0   fillcode = 0
none            ponding_storage_top  readcode = 0   defaultValue = 0   fillcode = 0

# No correction of the gauges' under-catch of precipitation.
[precipitation_correction]
0      do it
0      limit temperature [degC]
1.0    rain: factor at calm
0.0    rain: factor increase per m/s of wind
1.0    snow: factor at calm
0.0    snow: factor increase per m/s of wind

# No regional superposition of interpolated fields.
[RegionalSuperposition]
0      switch
1440   time step [min]

# Exposure correction: the valley's north and south slopes get the share of
# clear-sky sunlight their exposure and the terrain's shadow allow, hour by
# hour through each day; the temperature follows the logarithm of that share.
[radiation_correction]
1      switch
1440   time step [min]
2      method: terrain shading and temperature correction
corr_temperature.asc
0      write code of the corrected temperature
1.0    Tkorr [K]: temperature change per unit of ln(ratio) and sunshine share
exposure.asc
70     write code of the radiation ratio: monthly means
shadow.asc
0      write code of the shadow grid
1      recompute every step
24     sub-intervals per day (hours)

# Land uses: codes 10 crop, 20 grassland, 30 forest, 90 the lake; parameters by
# day of the year with altitude shifts [days per 100 m].
[landuse_table]
5      number of land uses: crop, grassland, forest (canopy and understorey) and the lake
10 crop { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.2;
  JulDays = 1, 100, 160, 220, 260, 366;
  Albedo = 0.25 0.22 0.2 0.2 0.22 0.25;
  rsc = 120 80 50 50 80 120;
  rs_interception = 20 20 20 20 20 20;
  rs_evaporation = 150 200 300 300 200 150;
  LAI = 0.5 1.0 4.5 4.0 0.5 0.5;
  Z0 = 0.02 0.03 0.2 0.2 0.03 0.02;
  VCF = 0.3 0.5 0.95 0.9 0.4 0.3;
  RootDepth = 0.2 0.3 0.6 0.6 0.3 0.2;
  AltDep = 0 0.025 0.025 -0.025 -0.025 0;
  StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 5;
  SoilTillage = 90, 270;
}
20 grassland { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.2;
  JulDays = 1, 110, 170, 280, 366;
  Albedo = 0.25 0.2 0.2 0.2 0.25;
  rsc = 80 60 40 60 80;
  LAI = 0.5 2.0 4.0 2.5 0.5;
  Z0 = 0.02 0.03 0.05 0.03 0.02;
  VCF = 0.6 0.8 0.95 0.85 0.6;
  RootDepth = 0.3 0.3 0.4 0.35 0.3;
  AltDep = 0 0.025 0.025 -0.025 0;
}
30 forest { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.35;
  JulDays = 1, 110, 170, 280, 366;
  Albedo = 0.12 0.12 0.12 0.12 0.12;
  rsc = 80 70 55 70 80;
  LAI = 9 9 11 11 9;
  Z0 = 1.5 1.5 1.5 1.5 1.5;
  VCF = 0.9 0.9 0.95 0.95 0.9;
  RootDepth = 1.0 1.0 1.2 1.2 1.0;
  AltDep = 0 0.025 0.025 -0.025 0;
}
35 forest_understorey { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.2;
  JulDays = 1, 110, 170, 280, 366;
  Albedo = 0.2 0.2 0.2 0.2 0.2;
  rsc = 90 70 60 70 90;
  LAI = 0.5 1.5 2.5 1.5 0.5;
  Z0 = 0.05 0.05 0.1 0.05 0.05;
  VCF = 0.5 0.7 0.8 0.7 0.5;
  RootDepth = 0.3 0.3 0.4 0.4 0.3;
  AltDep = 0 0.025 0.025 -0.025 0;
}
90 water { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 1.0; HReduDry = 0;
  JulDays = 1, 366;
  Albedo = 0.08 0.08; rsc = 0 0; rs_evaporation = 0 0;
  LAI = 0 0; Z0 = 0.001 0.001; VCF = 0 0; RootDepth = 0 0;
  AltDep = 0 0;
}

[multilayer_landuse]
4      types: the forest has a canopy and an understorey, the others one layer
10 crop      { Landuse_Layers = 10 -9999; }
20 grassland { Landuse_Layers = 20 -9999; }
30 forest    { Landuse_Layers = 30 35; k_extinct = 0.4; LAI_scale = 10; }
90 water     { Landuse_Layers = 90 -9999; }

[soil_table]
3      number of soil types
1 stony_soil     15  35 2e-5 150   field capacity [vol-%], maximum water content [vol-%], ksat [m/s], suction [mm]
2 loamy_slope    25  42 8e-6 250
3 valley_floor   30  45 4e-6 300

[variable_grids]
0      number of variable grids

[region_transition_distance]
1000   transition distance between regression regions [m]

[substance_transport]
0      number of tracers

# Air temperature [degC]: elevation regression fitted to the five stations each day
# (no inversion layer: the inversion heights are missing).
[temperature]
10     method: elevation regression fitted to the station data
temperature.txt
-9999 -9999 0.5 0 100   lower and upper inversion [m], tolerance, overlap, cluster range [m]
temperature.asc
371    write code: grid of every day (a text grid keeps the last), monthly means, minimum and maximum of the year
1.0    scaling factor
temperature_stat.txt 2001    statistic: subbasin means every day
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
-60    lower limit
-60    lower replacement
50     upper limit
50     upper replacement
0      no scenarios

# Night temperature [degC]: the same regression; the evapotranspiration model
# lowers it by the night part of the daily temperature cycle.
[temperature_night]
10     method: elevation regression fitted to the station data
temperature.txt
-9999 -9999 0.5 0 100   lower and upper inversion [m], tolerance, overlap, cluster range [m]
temperature_night.asc
0      write code: none
1.0    scaling factor
temperature_night_stat.txt 0    statistic: none
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
-60    lower limit
-60    lower replacement
50     upper limit
50     upper replacement
0      no scenarios

# Precipitation [mm/day]: inverse distance weighting
[precipitation]
1      method: inverse distance weighting
precipitation.txt
none
precipitation.asc
31     write code: grid of every day (a text grid keeps the last), monthly sums
1.0    scaling factor
precipitation_stat.txt 4001  statistic: subbasin sums every day
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
0      lower limit
0      lower replacement
500    upper limit
500    upper replacement
0      no scenarios

# Global radiation [Wh/m2 per day]: inverse distance weighting of the daily mean
# [W/m2], times 24 h
[global_radiation]
1      method: inverse distance weighting
radiation.txt
none
radiation.asc
53     write code: grid of the last day, mean of the year
24.0   scaling factor: W/m2 as mean of the day to Wh/m2 per day
radiation_stat.txt 1001    statistic: catchment mean every day
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
0      lower limit
0      lower replacement
33600  upper limit
33600  upper replacement
0      no scenarios

# Relative humidity [1/1]: inverse distance weighting of the station values [%]
[air_humidity]
1      method: inverse distance weighting
humidity.txt
none
humidity.asc
3      write code: grid of the last day
0.01   scaling factor: % to 1/1
humidity_stat.txt 1001    statistic: catchment mean every day
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
0      lower limit
0      lower replacement
1      upper limit
1      upper replacement
0      no scenarios

# Wind speed [m/s]: nearest station
[wind_speed]
4      method: Thiessen polygons
wind.txt
none
wind.asc
3      write code: grid of the last day
1.0    scaling factor
wind_stat.txt 1001    statistic: catchment mean every day
999    nodata bound
2      idw weight
0.5    idw fraction
20000  maximum distance [m]
0      anisotropy slope [deg]
1      anisotropy b/a
0      lower limit
0      lower replacement
60     upper limit
60     upper replacement
0      no scenarios

# The submodels below the forcing: each section is required; switch 0 leaves it off.
# Potential evapotranspiration by Penman-Monteith, one vegetation layer, from
# global radiation, relative humidity and wind speed; daily steps with a day
# and a night part.
[evapotranspiration]
1      module switch
1440   time step [min]
1      method: Penman-Monteith
1 1 1 1 1 1 1 1 1 1 1 1        Hamon factors January to December (not used)
0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3   Haude factors (not used)
1.0    coast factor of Wendling (not used)
etp.asc
33     write code: grid of the last day, monthly sums
etp_stat.txt 4001    statistic: subbasin sums every day
etr.asc
23     write code: real evapotranspiration, grid of the last day, sums of every year
etr_stat.txt 4001    statistic: subbasin sums every day
evap.asc
33     write code: potential soil evaporation, monthly sums
evap_stat.txt 4001
evar.asc
0
evar_stat.txt 0
evrs.asc
0
evrs_stat.txt 0
eip.asc
33     write code: potential interception evaporation, monthly sums
eip_stat.txt 4001
rgex_stat.txt 2001   statistic of the global radiation used [Wh/m2]: subbasin means
0.23 0.52 0.25 0      global / clear-sky radiation from relative sunshine s: c0 + c1 s + c2 s^2 + c3 s^3
0.072 -0.808 1.749 -0.239   relative sunshine from the radiation ratio x
0.75 0.05     clear-sky transmissivity a + b cos(day of the year)
3000   scale height of the daily temperature amplitude [m]
4 5 6 7 7 7 7 7 6 5 4 4   daily temperature amplitude January to December [K]
0.6 0.0   share of the amplitude by day, annual variability
cloudiness_stat.txt 2001   statistic of cloudiness: subbasin means

# Snow by the degree-day method in daily steps (a night and a day part), and a
# small static glacier on the eastern ridge (ice_firn.asc: 1 ice, 2 firn).
[snow_model]
1      module switch
1440   time step [min]
1      method: degree-day
1.0    transzone: half width of the rain/snow transition [K]
1.0    T0R: rain/snow threshold [degC]
0.0    T0: melt threshold [degC]
0.1    CWH: liquid water holding capacity [1/1 of the solid storage]
0.0    CRFR (not used)
3.0    C0: degree-day factor [mm/(K day)]
0.0    C1 (not used)
0.0    C2 (not used)
0.01   z0 (not used)
1.0    RMFMIN (not used)
3.0    RMFMAX (not used)
0.5    ALBsnow_min
0.85   ALBsnow_max
rain.asc       rainfall grid [mm]
0              write code
rain_stat.txt 0
snowfall.asc   snowfall grid [mm]
23             write code: grid of the last day, sums of every year
snowfall_stat.txt 4001   statistic: subbasin sums every day
snowdays.asc   snow days grid
0              write code
snowdays_stat.txt 0
snowage.asc    snow age grid [days]
0              write code
snowage_stat.txt 0
albedo_stat.txt 0
snow_outflow.asc  water leaving the snow cover [mm]
33             write code: grid of the last day, monthly sums
snow_outflow_stat.txt 4001   statistic: subbasin sums every day
snow_melt.asc  outflow of melting snow [mm]
0              write code
snow_melt_stat.txt 0
snow_solid.asc solid snow storage [mm]
0              write code
snow_liquid.asc  liquid snow storage [mm]
0              write code
snow_storage_stat.txt 2001   statistic: subbasin means of the snow storage [mm] every day
snow_storage.asc  total snow storage [mm]
63             write code: grid of the last day, means of every year
0      readgrid: cold start without snow

[ice_firn]
1      Glacier-Method: degree-day factors
6.0    DDFice [mm/(K day)]
4.5    DDFfirn [mm/(K day)]
3.5    DDFsnow [mm/(K day)]
0.0    MF (not used)
0.0    Aice_min (not used)
0.0    Aice_max (not used)
0.0    Asnow_min (not used)
0.0    Asnow_max (not used)
10     kice_els: recession constant of the ice storage [days]
20     kfirn_els: recession constant of the firn storage [days]
5      ksnow_els: recession constant of the snow storage [days]
0.0    initial Qice_els [mm/day]
0.0    initial Qfirn_els [mm/day]
0.0    initial Qsnow_els [mm/day]
firn_melt.asc  firn melt grid [mm]
33             write code: grid of the last day, monthly sums
qfirn_stat.txt 4001   statistic: subbasin sums every day
ice_melt.asc   ice melt grid [mm]
33             write code: grid of the last day, monthly sums
qice_stat.txt 4001    statistic: subbasin sums every day
qglac_stat.txt 4001   statistic of the glacier outflow [mm/day], subbasin sums (qglac_stat_qsgl_.txt: snow melt on the glacier)

[interception_model]
1      module switch
1440   time step [min]
1      method: after the snow model, evaporation within the potential transpiration
throughfall.asc     name of the throughfall grids (the layers get _Layer_<k>)
33     write code: grid of the last day, monthly sums
throughfall_stat.txt 4001   statistic: subbasin sums every day
ei.asc              name of the interception evaporation grids
33     write code
ei_stat.txt 4001
si.asc              name of the interception storage grids
3      write code: grid of the last day
si_stat.txt 2001    statistic: subbasin means every day
0.2    interception capacity per unit LAI [mm] where the land use gives none
0      readgrid: storages start empty

[soil_model]
1      module switch
1440   time step [min]
2      method: with delayed baseflow
sd.asc        saturation deficit grid
3             write code: grid of the last day
suz.asc       unsaturated zone storage grid
3             write code
sif.asc       interflow storage grid
3             write code
sbia.asc      inactive soil moisture grid
0             write code
nfkia.asc     inactive field capacity grid
0             write code
ssp.asc       saturated soil partition grid
0             write code
directflow.asc  direct runoff grid
33            write code: grid of the last day, monthly sums
interflow.asc interflow grid
33            write code: grid of the last day, monthly sums
peakflow.asc  largest direct runoff of a day over the run
qd_stat.txt   2001   direct runoff [mm/day] per subbasin
qi_stat.txt   2001   interflow with baseflow [mm/day] per subbasin
qb_stat.txt   2001   baseflow [mm/day] per subbasin
qbb_stat.txt  2001   delayed baseflow [mm/day] per subbasin
runoff_stat.txt 2001 total runoff [mm/day] per subbasin
sb_stat.txt   2001   relative soil moisture per subbasin
suz_stat.txt  0      unsaturated zone storage
sif_stat.txt  0      interflow storage
sd_stat.txt   2001   mean saturation deficit [mm] per subbasin
1 2 3 4        subbasin codes: one column each
0.025 0.03 0.03 0.035     m: recession parameter [m]
1e-6 1e-6 1e-6 1e-6       Tkorr: transmissivity scaling of the saturated zone
2 2 2 2                   Kkorr: scaling of the drainage from the unsaturated zone
12 18 18 24               k_ELS_QD: recession constant of direct runoff [h]
25 30 30 35               SHmax: interflow storage capacity [mm]
48 72 72 96               k_ELS_QI: recession constant of interflow [h]
720 720 720 720           k_ELS_QBB: recession constant of delayed baseflow [h]
0.004 0.004 0.004 0.004   alpha: delayed-baseflow recharge [mm/h]
0.05 0.05 0.05 0.05       QBBini: start value of delayed baseflow [mm/day]
5 5 5 5                   SUZini: start content of the interflow storage [mm]
0.8 0.8 0.8 0.8           SDini: start deficit as a share of the field capacity
8 8 8 8                   Pgrenz: input intensity of macropore flow [mm/h]
0.3 0.3 0.3 0.3           Rrueck: reinfiltrating share of interflow
0.1 0.1 0.1 0.1           QDsnow: direct share of input on snow
0      read code of the warm start: cold start
storage.ftz    warm-start file, written to the output directory at the end

[infiltration_model]
1      switch
1440   time step [min]
infiltration_excess.asc   infiltration excess grid
33     write code: grid of the last day, monthly sums
infex_stat.txt 2001       infiltration excess [mm/day] per subbasin
saturation.asc            saturation marker grid
0      write code
0.3    share of the excess that the macropores still take

# Lakes: lake 1 on the lake's cells in the western tributary, lake 2 the
# reservoir in the channel above the outlet of the upper main valley
# (lake_codes.asc; their depth at full level [m] in max_ponding_storage.asc).
# The routing keeps their water as ponding on their cells.
[lake_model]
1      lake switch
1      initialization method: the grids stay as they are
0.08   Albedo_OpenWater
0.001  z0_OpenWater [m]
0      readgrids: the lakes start from V0 of their SP line

# Discharge routing: the upper main valley (1), fed by a spring from beyond the
# northern ridge, drains through a reservoir (SP 2) and the main river to the
# lower main valley (4); the eastern (2) and the western (3) tributary, whose
# water passes the lake (SP 1), reach it through one channel. On working days
# a pipe takes water from the reservoir (AL 2) to the lower main valley,
# where it enters as inflow ZL 2; there an irrigation scheme abstracts water
# from the river (AL 1).
# Channel values: storage constants of main channel and flood plain kh, kv [h],
# widths Bm, Bv [m], depth of the main channel Tm [m], Manning coefficients
# Mm, Mv [m^(1/3)/s], slope I [1/1], length L [m], catchment area AE [km2].
[routing_model]
1      module switch (1 = on)
1440   time step [min]
1 5000 20 24   qmin, qmax [l/s/km2], w-q table intervals, 24 sub-intervals (hours)
routed_discharge.txt 2001   routed discharge [m3/s] per subbasin, with the observed discharge
observed_discharge.txt      observed discharge at the outlet [m3/s]
1      column descriptors
4 1    subbasin 4 (the outlet) against column 1 of the observed file
3      steps before the comparison with the observation starts
TG 1 (AE = 1.94, AT = 1)
ZL 1 (mode = constant 0.05) (kh = 4, kv = 8, Bm = 2, Bv = 10, Tm = 0.4, Mm = 25, Mv = 12, I = 0.05, L = 1500, AE = 1.0)
AL 2 (mode = intern_with_rule_from_reservoir)
SP 2 (file = reservoir.txt V0 = 150000 C0 = 0 0 0 0 0 0 0 0 0)
TG 3 (AE = 3.31, AT = 1)
SP 1 (file = lake.txt V0 = 100000 C0 = 0 0 0 0 0 0 0 0 0)
TG 4 (AE = 12.83, AT = 1)
OL 1 (kh = 6, kv = 12, Bm = 6, Bv = 40, Tm = 0.8, Mm = 30, Mv = 15, I = 0.02, L = 2500, AE = 1.94)
SUMTRIB 2 & 3 (kh = 8, kv = 16, Bm = 5, Bv = 30, Tm = 0.7, Mm = 28, Mv = 14, I = 0.03, L = 3000, AE = 7.21)
ZL 2 (mode = intern) (kh = 2, kv = 4, Bm = 1, Bv = 2, Tm = 0.5, Mm = 60, Mv = 30, I = 0.02, L = 3000, AE = 1.0)
AL 1 (mode = extern_with_rule abstraction.txt)

# The lake's outflow over its natural sill: the release [m3/s] against the
# stored volume [m3] (no outflow below the sill at 1.5 m, 90000 m3).
[abstraction_rule_reservoir_1]
4
0       0
90000   0
180000  1.5
600000  20

# The reservoir's seasonal operation, release [m3/s] against stored volume
# [m3]: up to day 120 the winter rule, which lets little water go; towards
# day 300 the rules blend into the autumn rule, which draws the reservoir
# down; after day 300 they blend back towards the winter rule of the next
# year.
[abstraction_rule_reservoir_2]
3       120  300
0       0     0
100000  0.02  0.15
450000  0.6   1.5

# The irrigation abstraction [m3/s] against the discharge there is [m3/s]:
# none below 0.2 m3/s.
[abstraction_rule_abstraction_1]
3
0     0
0.2   0
1.0   0.05

# The pipe from the reservoir [m3/s] against the reservoir's stored volume
# [m3], Monday to Friday only (the whole day: hours 0 to 24).
[abstraction_rule_abstraction_2]
3
0       0
50000   0
200000  0.05
WeekDays = 12345
start_hour = 0
stop_hour = 24


# Point output: the daily temperature [degC], precipitation [mm], snow storage
# [mm] and relative soil moisture [-] at the five stations (Outlet, Lakeside,
# Eastvalley, Northslope, Ridge) into output/stations.txt.
[special_output]
1      module switch (1 = on)
1440   time step [min]
numfiles = 1;
file {
  header = temperature_precipitation_snow_storage_and_soil_moisture_at_the_stations;
  filename = stations.txt;
  entity { ID = temperature; Symbol = T; Xcoords = 602873 601615 604962 603630 605490; Ycoords = 5200509 5202468 5203380 5203938 5202455; }
  entity { ID = precipitation; Symbol = P; Xcoords = 602873 601615 604962 603630 605490; Ycoords = 5200509 5202468 5203380 5203938 5202455; }
  entity { ID = snow_storage_total; Symbol = S; Xcoords = 602873 601615 604962 603630 605490; Ycoords = 5200509 5202468 5203380 5203938 5202455; }
  entity { ID = soil_storage; Symbol = SB; Xcoords = 602873 601615 604962 603630 605490; Ycoords = 5200509 5202468 5203380 5203938 5202455; }
}

# Data assimilation: the snow survey of 15 February (snow_survey.asc, listed in
# snow_survey_list.txt) replaces the snow storage [mm] of the glacier-free
# cells; the liquid share of the storage it replaces carries over, where there
# was no snow the new snow is all solid.
[data_assimilation]
1      module switch (1 = on)
1440   time step [min]
1      number of rules
grid {
  grid-ID = snow_storage_total;
  listfilename = snow_survey_list.txt;
  options = {
    split-into-liquid-and-solid = true;
    default-liquid-percentage = 0;
    weighing-by-glacierized-fraction = false;
  };
}
