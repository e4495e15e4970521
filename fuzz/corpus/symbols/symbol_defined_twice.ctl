# a symbol defined twice: refused, the first value is not taken silently
$set $input = ./
[zone_grid]
$input//zones.asc
$set $input = /data/
