$set $dir = input/
$set $name = $dir//zones.asc   # zone grid
$name
$dir//$name;
# only a comment
last line without end $dir