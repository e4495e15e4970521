# Control file of a small test catchment
$set $in = /data/thur/input/
$set $out = /data/thur/output/
$set $grids = $in//grids/
$set $code = thur
  $set $scale = 1.5   # indented: defines and stays
[output_interval]
10	# warning level
$set $late = 24
1 $late
[standard_grids]
$grids//dhm_$code//.asc
$out//result_$code//.stat  # statistics
{ method = idw; scale = $scale; }
5#four or five
http://example.org/a
