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
2      number of standard grids
$soilgrid   soil_types   1
none   infiltration_factor   readcode = 0   defaultValue = 1.5   fillcode = 0

[radiation_correction]
0      switch

[soil_table]
2      number of soil types
1 sand  20 40 1e-5 300   field capacity [mm], m [mm], ksat [m/s], suction [mm]
2 loam  25 38 2e-5 250

[variable_grids]
0      number of variable grids

[region_transition_distance]
500    transition distance between regression regions [m]

[ExternalCoupling]
0      coupling mode: off
