# a second [snow_model]: refused naming both lines, never read in vain
[snow_model]
1      module switch
1440   time step [min]
[soil_model]
0

[snow_model]
1      module switch
60     time step [min]
