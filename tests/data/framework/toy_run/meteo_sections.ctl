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

[RegionalSuperposition]
0      switch: no superposition
60     time step [min]

[precipitation_correction]
0      do it: no correction of the gauges' under-catch
0      limit temperature [degC]
1.0    rain: factor at calm
0.0    rain: factor increase per m/s of wind
1.0    snow: factor at calm
0.0    snow: factor increase per m/s of wind

[soil_model]
0      module switch (0 = off)
60     time step [min]

[infiltration_model]
0      switch (0 = off)

[evapotranspiration]
0      module switch (0 = off)
60     time step [min]

[routing_model]
0      switched off
60     time step [min]

[snow_model]
0      module switch (0 = off)
60     time step [min]

[interception_model]
0      module switch (0 = off)
60     time step [min]
