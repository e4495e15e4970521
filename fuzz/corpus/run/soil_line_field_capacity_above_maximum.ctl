# Toy catchment: two subbasins (codes 7 and 12) on a grid of 6 x 5 cells of 100 m
$set $soilgrid = soil.asc
[output_interval]
24     steps between progress lines
0      warnings off
1      routed discharge in m3/s
60     min_to_int_end [min]
WriteAsciiGrids = 1
  # the grids are read from input/, results go to output/
InitialStateDirectory = input/
DefaultOutputDirectory = output/

[output_list]
2      number of subbasins in the output list
7
12

[coordinates]
47.5   geographic latitude [deg]
8.7    geographic longitude [deg]
15     reference meridian [deg]
0      time shift of data time to local time [h]

[meteo_data_count]
2

[meteo_names]
temperature
precipitation

[model_time]
0      start hour
1      start day
1      start month
2001   start year
23     end hour
31     end day
12     end month
2001   end year

[zone_grid]
zones.asc   subbasins

[elevation_model]
elevation.asc   [m]

[standard_grids]
4      number of standard grids
$soilgrid   soil_types   1
none   infiltration_factor   readcode = 0   defaultValue = 1.5   fillcode = 0
landuse.asc   landuse   0
none   albedo   readcode = 0   defaultValue = 0.2   fillcode = 0

[radiation_correction]
0      switch

[landuse_table]
4      number of land uses: forest, grassland, crop and a water body
10 forest { method = VariableDayCount;
  RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.35;
  JulDays = 1, 110, 170, 280, 366;
  Albedo = 0.12 0.12 0.12 0.12 0.12;
  rsc = 80 70 55 70 80;
  LAI = 9 9 11 11 9;
  Z0 = 1.5 1.5 1.5 1.5 1.5;
  VCF = 0.9 0.9 0.95 0.95 0.9;
  RootDepth = 1.0 1.0 1.2 1.2 1.0;
  AltDep = 0.025 0.025 -0.025 -0.025 0;
}
20 grassland { method = VariableDayCount; RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; JulDays = 1 110 170 280 366; Albedo = 0.25 0.2 0.2 0.2 0.25; rsc = 80 60 40 60 80; LAI = 0.5 2 4 2 0.5; Z0 = 0.02 0.03 0.05 0.03 0.02; VCF = 0.6 0.8 0.9 0.8 0.6; RootDepth = 0.3 0.3 0.4 0.3 0.3; AltDep = 0 0.025 0 -0.025 0; }
30 crop 0.2  80 80 80 75 60 50 45 45 60 75 80 80  1 120 210 366  0.5 4 3 0.5  0.02 0.2 0.25 0.02  0.3 0.9 0.8 0.3  0.2 0.6 0.6 0.2
40 water { method = VariableDayCount; RootDist = 1.0; TReduWet = 1.0; HReduDry = 0; JulDays = 1 366; Albedo = 0.08 0.08; rsc = 0 0; LAI = 0 0; Z0 = 0.001 0.001; VCF = 0 0; RootDepth = 0 0; AltDep = 0 0; rs_evaporation = 0 0; }

[soil_table]
2      number of soil types
1 sand  40 20 1e-5 300   field capacity and maximum water content swapped
2 loam  25 38 2e-5 250

[variable_grids]
0      number of variable grids

[region_transition_distance]
500    transition distance between regression regions [m]

[ExternalCoupling]
0      coupling mode: off

# Added to the toy catchment's control file: two interpolated variables from
# three stations and no tracers.
[temperature]
1      method: inverse distance weighting
temperature.txt
none
temperature_result.asc
0      write code
1.0    scaling factor
temperature_stat.txt 0
999    nodata bound
2      idw weight
0.5    idw fraction
50000  maximum distance [m]
0      anisotropy slope
1      anisotropy b/a
-100   lower limit
-100   lower replacement
100    upper limit
100    upper replacement
0      no scenarios

[precipitation]
4      method: Thiessen
precipitation.txt
none
precipitation_result.asc
0      write code
1.0    scaling factor
precipitation_stat.txt 0
999    nodata bound
2      idw weight
0.5    idw fraction
50000  maximum distance [m]
0      anisotropy slope
1      anisotropy b/a
0      lower limit
0      lower replacement
500    upper limit
500    upper replacement
0      no scenarios

[substance_transport]
0      number of tracers
