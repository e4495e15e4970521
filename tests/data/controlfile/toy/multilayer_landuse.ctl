[multilayer_landuse]
4      number of multilayer land-use types; every type has two layers
10 forest_over_grass { Landuse_Layers = 10, 20; k_extinct = 0.4; LAI_scale = 8; }
20 grassland { Landuse_Layers = 20 -9999; }
30 crop {
  Landuse_Layers = 30, -9999;
}
40 water { Landuse_Layers = 40, -9999; }

